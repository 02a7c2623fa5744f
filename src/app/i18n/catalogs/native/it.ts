// Italian texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const it: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "Impossibile trovare la cartella. Potrebbe essere stata spostata, rinominata o eliminata.",
    folderNotAFolder: "Questo è un file, non una cartella. Scegli una cartella.",
    folderUnreadable: "Glimbra Pro non ha l’autorizzazione per leggere questa cartella.",
    screenshotsOverlapping:
      "Questa cartella si sovrappone alla tua cartella Glimbra (una è dentro l’altra), quindi i suoi screenshot verrebbero contati due volte. Ricollega Screenshot a una cartella esterna alla tua cartella Glimbra.",
    foldersOverlap:
      "La cartella Glimbra e la cartella Screenshot devono essere separate, senza che una sia dentro l’altra, così nessuna cattura viene contata due volte. Scegli un’altra cartella.",
    noGlimbraFolder: "Non è stata scelta nessuna cartella Glimbra.",
    chooseGlimbraFolderFirst: "Scegli prima una cartella Glimbra.",
    libraryNotOpen: "La libreria non è aperta.",
    libraryIndexing: "L’indicizzazione della libreria è ancora in corso.",
    actionNeeded: "Azione necessaria",
    somethingWentWrong: "Si è verificato un problema",
    ruleLibraryUnreadable:
      "Glimbra Pro non è riuscito a leggere tutta la libreria, quindi non può sapere quante catture corrispondono a questa regola. Riprova quando la libreria sarà caricata.",
    ruleScreenshotsUnreadable:
      "Al momento Glimbra Pro non riesce a leggere la cartella Screenshot, quindi non può sapere quanti screenshot corrispondono a questa regola. Ricollega la cartella Screenshot e riprova.",
    ruleNameEmpty: "Dai un nome alla regola.",
    ruleNameTooLong: "Dai alla regola un nome più breve (al massimo 255 caratteri).",
    ruleNotSaved: "Impossibile salvare la regola.",
    ruleNeedsCollection: "Scegli una raccolta per questa regola o scegli un’altra azione.",
    ruleIncomplete: "Completa la regola prima di salvarla.",
    rulesNotSaved: "Impossibile salvare le regole: {error}",
    ruleOnlineOnly:
      "«{name}» è disponibile solo online, quindi Glimbra Pro non l’ha scaricato per spostarlo in «{project}». Verrà spostato non appena sarà disponibile su questo computer.",
    ruleMoveFailed: "Impossibile spostare «{name}» in «{project}»: {error}",
    screenshotsNotConnected: "La cartella Screenshot non è collegata.",
    screenshotsSyncSlow:
      "La sincronizzazione di Screenshot sta richiedendo più tempo del previsto. Prosegue in background.",
    notACapture: "Non è una cattura.",
    captureMissing:
      "Impossibile trovare la cattura. Potrebbe essere stata spostata o eliminata al di fuori di Glimbra Pro.",
    capturesMissing: "Impossibile trovare queste catture.",
    itemMissing: "Impossibile trovare «{name}». Potrebbe essere stato spostato o eliminato al di fuori di Glimbra Pro.",
    dragOnlineOnly:
      "«{name}» è disponibile solo online, quindi Glimbra Pro non l’ha scaricato per trascinarlo. Prima rendilo disponibile su questo computer.",
    keeperGone:
      "La copia che hai scelto di tenere non è più nella cartella Glimbra, quindi non è stato spostato nulla nel Cestino.",
    nothingOpened: "Nessuna applicazione è riuscita ad aprire «{name}».",
    nothingShowed: "Nessuna applicazione è riuscita a mostrare «{name}» nella sua cartella.",
    webAddressesOnly: "Si possono aprire solo indirizzi web.",
    moveFailed: "Impossibile spostare «{name}»: {error}",
    renameFailed: "Impossibile rinominare «{name}»: {error}",
    itemFailure: "«{name}»: {reason}",
    capturesNotInFolderOne: "1 cattura non più nella cartella Glimbra",
    capturesNotInFolderMany: "{count} catture non più nella cartella Glimbra",
    nameEmpty: "Inserisci un nome.",
    nameForbidden: 'Inserisci un nome senza nessuno di questi caratteri: \\ / : * ? " < > |',
    nameLeadingDot: "Inserisci un nome che non inizi con «.».",
    nameTooLong: "Questo nome è troppo lungo per il sistema. Scegline uno più breve.",
    nameReserved: "«{name}» è un nome riservato. Scegli un altro nome.",
    nameExists: "In questa posizione esiste già un elemento denominato «{name}».",
    notMoved:
      "Glimbra Pro non è riuscito a rimuovere l’originale ({reason}), quindi è stato lasciato dov’era e non è stato spostato nulla",
    bothCopies:
      "è stata creata una copia in «{folder}», ma non è stato possibile rimuovere l’originale né annullare la copia, quindi ora esistono entrambe le copie. Glimbra Pro non lo copierà di nuovo finché ci sono entrambe; eliminane una per continuare.",
    copyToOtherDriveFailed: "non è stato possibile copiarlo sull’altra unità ({reason})",
    reasonOpenElsewhere: "è aperto in un’altra app",
    reasonDenied: "il sistema ha negato l’accesso",
    reasonLeftInPlace: "il sistema l’ha lasciato dov’era",
    reasonCopyIncomplete: "la copia sull’altra unità era incompleta",
    reasonGone: "non è più possibile trovarlo",
    reasonNotMoved: "non è stato spostato",
    reasonRecycleNotStarted: "il sistema non è riuscito ad avviare lo spostamento dei file nel Cestino",
    reasonRecycleUnexpected: "lo spostamento nel Cestino non è riuscito per un errore imprevisto",
    reasonNoRecycleBin:
      "qui non può andare nel Cestino (un’unità di rete o un’unità senza Cestino), quindi Glimbra Pro non l’ha eliminato",
    reasonNoTrashInMemory:
      "qui non può andare nel Cestino (un’unità in memoria, che non ha un Cestino), quindi Glimbra Pro non l’ha eliminato",
    reasonNoTrashOnSubvolume:
      "qui non può andare nel Cestino (un sottovolume della sua unità, che non ha un Cestino proprio), quindi Glimbra Pro non l’ha eliminato",
    reasonNoTrashOnBindMount:
      "qui non può andare nel Cestino (una cartella montata da un’altra posizione, che non ha un Cestino proprio), quindi Glimbra Pro non l’ha eliminato",
    reasonTrashFolderUnusable:
      "il Cestino non si può usare (manca la sua cartella oppure Glimbra Pro non ha il permesso di scriverci), quindi Glimbra Pro non l’ha eliminato",
    reasonNoLongerACopy: "non corrisponde più alla copia che hai scelto di tenere, quindi Glimbra Pro l’ha conservato",
    reasonRecycleCancelled: "lo spostamento nel Cestino è stato annullato",
    reasonSystemError: "il sistema ha segnalato un errore: {error}",
    reasonCollectionGone: "la raccolta a cui questa regola aggiunge catture non esiste più",
    reasonProjectGone: "impossibile trovare il progetto «{project}»",
    collectionNameEmpty: "Inserisci un nome per la raccolta.",
    collectionNameTooLong: "Inserisci un nome più breve per la raccolta (al massimo 255 caratteri).",
    tagTooLong: "Inserisci un tag più breve (al massimo 255 caratteri).",
    notesTooLong: "Accorcia le note: possono contenere al massimo 64 KB di testo.",
    sourceAddressTooLong: "Inserisci un indirizzo di origine più breve (al massimo 8 KB).",
    collectionMissing: "Questa raccolta non esiste più.",
    collectionExists: "Esiste già una raccolta denominata «{name}».",
    collectionsNotSaved: "Impossibile salvare le raccolte: {error}",
    collectionsNotSavedRecordsApart:
      "Impossibile salvare le raccolte: {error}. I preferiti, i tag e le note che avevano già seguito le loro catture non sono stati ricongiunti alle loro raccolte.",
    metadataNotSaved: "Impossibile salvare i tuoi preferiti, tag, note e aspetti dei progetti: {error}",
    metadataNotSaving:
      "Al momento Glimbra Pro non riesce a salvare i tuoi preferiti, tag, note e aspetti dei progetti: {error}. Le ultime modifiche vengono conservate solo finché Glimbra Pro resta aperto, e Glimbra Pro continua a provare a salvarle.",
    metadataPartLeftOut:
      "Glimbra Pro non è riuscito a leggere una parte dei tuoi preferiti, tag, note e aspetti dei progetti, quindi quella parte viene tralasciata. Non è andato perso nulla: prima di sovrascrivere il file, Glimbra Pro ne conserva una copia nella stessa cartella, con «corrupt» nel nome.",
    collectionsPartLeftOut:
      "Glimbra Pro non è riuscito a leggere una parte delle tue raccolte, quindi quella parte viene tralasciata. Non è andato perso nulla: prima di sovrascrivere il file, Glimbra Pro ne conserva una copia nella stessa cartella, con «corrupt» nel nome.",
    rulesPartLeftOut:
      "Glimbra Pro non è riuscito a leggere una parte delle tue regole, quindi quella parte viene tralasciata. Non è andato perso nulla: prima di sovrascrivere il file, Glimbra Pro ne conserva una copia nella stessa cartella, con «corrupt» nel nome.",
    metadataSetAside:
      "Glimbra Pro non è riuscito a leggere i tuoi preferiti, tag, note e aspetti dei progetti, quindi continua a funzionare senza di essi. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    collectionsSetAside:
      "Glimbra Pro non è riuscito a leggere le tue raccolte, quindi continua a funzionare senza di esse. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    rulesSetAside:
      "Glimbra Pro non è riuscito a leggere le tue regole, quindi continua a funzionare senza di esse. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    metadataTooLarge:
      "Glimbra Pro non è riuscito a leggere i tuoi preferiti, tag, note e aspetti dei progetti perché il file in cui li conserva è troppo grande, quindi continua a funzionare senza di essi. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    collectionsTooLarge:
      "Glimbra Pro non è riuscito a leggere le tue raccolte perché il file in cui le conserva è troppo grande, quindi continua a funzionare senza di esse. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    rulesTooLarge:
      "Glimbra Pro non è riuscito a leggere le tue regole perché il file in cui le conserva è troppo grande, quindi continua a funzionare senza di esse. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    settingsSetAside:
      "Glimbra Pro non è riuscito a leggere le tue impostazioni, quindi è partito con le impostazioni predefinite. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    settingsTooLarge:
      "Glimbra Pro non è riuscito a leggere le tue impostazioni perché il file in cui le conserva è troppo grande, quindi è partito con le impostazioni predefinite. Non è andato perso nulla: il file è conservato dov’era, con «corrupt» nel nome.",
    moveJournalSetAside:
      "Glimbra Pro non è riuscito a leggere il suo registro degli spostamenti in corso all’ultima chiusura, quindi una cattura spostata in quel momento potrebbe comparire due volte, oppure senza i suoi preferiti, tag e note. Il registro è conservato dov’era, con «corrupt» nel nome.",
    moveJournalUnfinished:
      "Glimbra Pro non è riuscito a completare gli spostamenti in corso all’ultima chiusura, quindi una cattura spostata in quel momento potrebbe comparire senza i suoi preferiti, tag e note. Riproverà al prossimo avvio.",
    projectMissing: "Impossibile trovare il progetto «{name}».",
    projectMissingById:
      "Impossibile trovare questo progetto. Potrebbe essere stato rinominato o rimosso al di fuori di Glimbra Pro.",
    projectCreatedCaptureMissing:
      "«{project}» è stato creato, ma non è più possibile trovare la cattura. Potrebbe essere stata spostata o eliminata al di fuori di Glimbra Pro.",
    projectCreatedMoveFailed: "«{project}» è stato creato, ma non è stato possibile spostarvi «{name}»: {error}",
    projectKeptMoveFailedOne:
      "«{project}» è stato mantenuto. 1 cattura è stata spostata nella cartella Glimbra, ma non è stato possibile spostare «{file}»: {error}",
    projectKeptMoveFailedMany:
      "«{project}» è stato mantenuto. {count} catture sono state spostate nella cartella Glimbra, ma non è stato possibile spostare «{file}»: {error}",
    projectKeptRecycleFailedOne:
      "«{project}» è stato mantenuto. 1 cattura è stata spostata nel Cestino, ma «{file}» no: {error}",
    projectKeptRecycleFailedMany:
      "«{project}» è stato mantenuto. {count} catture sono state spostate nel Cestino, ma «{file}» no: {error}",
    projectFolderNotRecycled:
      "Le catture sono state gestite, ma non è stato possibile spostare «{project}» nel Cestino: {error}",
    updatesNotSetUp: "Gli aggiornamenti non sono configurati in questa build.",
    updateCheckFailed: "Glimbra Pro non è riuscito a cercare aggiornamenti. Riprova più tardi.",
    updateBusy: "Glimbra Pro sta ancora lavorando sui tuoi file. Riprova tra un momento.",
    updateFailed: "Impossibile installare l’aggiornamento. Riprova più tardi.",
  },
  store: {
    frame: (what, why) =>
      `Al momento Glimbra Pro non riesce a leggere ${what} perché ${why}. Non è andato perso nulla e non verrà sovrascritto nulla. Glimbra Pro continua a provare e potrai salvare di nuovo le modifiche non appena riuscirà a leggere il file.`,
    what: {
      settings: "le tue impostazioni",
      metadata: "i tuoi preferiti, tag, note e aspetti dei progetti",
      collections: "le tue raccolte",
      rules: "le tue regole",
    },
    why: {
      locked:
        "un’altra app sta usando il file in cui Glimbra Pro conserva questi dati (spesso un antivirus o un software di backup)",
      denied: "il sistema non consente a Glimbra Pro di aprire il file in cui conserva questi dati",
      other: "il sistema non è riuscito ad aprire il file in cui Glimbra Pro conserva questi dati",
    },
  },
  leftInPlace: {
    clause: (n) =>
      `«{project}» contiene anche ${n} da Glimbra ({files}), quindi la cartella è stata lasciata al suo posto.`,
    oneFile: "1 file non gestito",
    manyFiles: "{fileCount} file non gestiti",
    lead: {
      keptOne: "1 cattura è stata spostata nella cartella Glimbra.",
      keptMany: "{captureCount} catture sono state spostate nella cartella Glimbra.",
      recycledOne: "1 cattura è stata spostata nel Cestino.",
      recycledMany: "{captureCount} catture sono state spostate nel Cestino.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};
