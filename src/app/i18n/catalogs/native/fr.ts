// French texts of the back end's messages. Guillemets take a narrow no-break space inside (\u202F); a colon takes a
// no-break space before it (\u00A0), a semicolon a narrow one.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const fr: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "Le dossier est introuvable. Il a peut-être été déplacé, renommé ou supprimé.",
    folderNotAFolder: "Il s’agit d’un fichier, pas d’un dossier. Veuillez choisir un dossier.",
    folderUnreadable: "Glimbra Pro n’a pas l’autorisation de lire ce dossier.",
    screenshotsOverlapping:
      "Ce dossier chevauche votre dossier Glimbra (l’un est à l’intérieur de l’autre), ses captures d’écran seraient donc comptées deux fois. Reconnectez Captures d’écran à un dossier situé en dehors de votre dossier Glimbra.",
    foldersOverlap:
      "Le dossier Glimbra et le dossier Captures d’écran doivent être distincts, aucun ne se trouvant dans l’autre, afin qu’aucune capture ne soit comptée deux fois. Veuillez choisir un autre dossier.",
    noGlimbraFolder: "Aucun dossier Glimbra n’a été choisi.",
    chooseGlimbraFolderFirst: "Choisissez d’abord un dossier Glimbra.",
    libraryNotOpen: "La bibliothèque n’est pas ouverte.",
    libraryIndexing: "La bibliothèque est encore en cours d’indexation.",
    actionNeeded: "Action requise",
    somethingWentWrong: "Un problème est survenu",
    ruleLibraryUnreadable:
      "Glimbra Pro n’a pas pu terminer la lecture de votre bibliothèque et ne peut donc pas savoir combien de captures correspondent à cette règle. Réessayez une fois votre bibliothèque chargée.",
    ruleScreenshotsUnreadable:
      "Glimbra Pro ne peut pas lire votre dossier Captures d’écran pour le moment et ne peut donc pas savoir combien de captures d’écran correspondent à cette règle. Reconnectez votre dossier Captures d’écran, puis réessayez.",
    ruleNameEmpty: "Veuillez donner un nom à la règle.",
    ruleNameTooLong: "Veuillez donner à la règle un nom plus court (255 caractères au maximum).",
    ruleNotSaved: "Impossible d’enregistrer cette règle.",
    ruleNeedsCollection: "Choisissez une collection pour cette règle, ou choisissez une autre action.",
    ruleIncomplete: "Veuillez terminer la règle avant de l’enregistrer.",
    rulesNotSaved: "Impossible d’enregistrer vos règles\u00A0: {error}",
    ruleOnlineOnly:
      "«\u202F{name}\u202F» est disponible en ligne uniquement, Glimbra Pro ne l’a donc pas téléchargé pour le déplacer vers «\u202F{project}\u202F». Il sera déplacé dès qu’il sera disponible sur cet ordinateur.",
    ruleMoveFailed: "Impossible de déplacer «\u202F{name}\u202F» vers «\u202F{project}\u202F»\u00A0: {error}",
    screenshotsNotConnected: "Le dossier Captures d’écran n’est pas connecté.",
    screenshotsSyncSlow:
      "La synchronisation de Captures d’écran prend plus de temps que prévu. Elle se poursuit en arrière-plan.",
    notACapture: "Ce n’est pas une capture.",
    captureMissing:
      "Cette capture est introuvable. Elle a peut-être été déplacée ou supprimée en dehors de Glimbra Pro.",
    capturesMissing: "Ces captures sont introuvables.",
    itemMissing:
      "«\u202F{name}\u202F» est introuvable. Il a peut-être été déplacé ou supprimé en dehors de Glimbra Pro.",
    dragOnlineOnly:
      "«\u202F{name}\u202F» est disponible en ligne uniquement, Glimbra Pro ne l’a donc pas téléchargé pour le faire glisser. Rendez-le d’abord disponible sur cet ordinateur.",
    keeperGone:
      "La copie que vous avez choisi de garder n’est plus dans votre dossier Glimbra, rien n’a donc été placé dans la Corbeille.",
    nothingOpened: "Aucune application n’a pu ouvrir «\u202F{name}\u202F».",
    nothingShowed: "Aucune application n’a pu afficher «\u202F{name}\u202F» dans son dossier.",
    webAddressesOnly: "Seules les adresses web peuvent être ouvertes.",
    moveFailed: "Impossible de déplacer «\u202F{name}\u202F»\u00A0: {error}",
    renameFailed: "Impossible de renommer «\u202F{name}\u202F»\u00A0: {error}",
    itemFailure: "«\u202F{name}\u202F»\u00A0: {reason}",
    capturesNotInFolderOne: "1 capture qui n’est plus dans le dossier Glimbra",
    capturesNotInFolderMany: "{count} captures qui ne sont plus dans le dossier Glimbra",
    nameEmpty: "Veuillez saisir un nom.",
    nameForbidden: 'Veuillez saisir un nom sans aucun de ces caractères\u00A0: \\ / : * ? " < > |',
    nameLeadingDot: "Veuillez saisir un nom qui ne commence pas par «\u202F.\u202F».",
    nameTooLong: "Ce nom est trop long pour le système. Veuillez en choisir un plus court.",
    nameReserved: "«\u202F{name}\u202F» est un nom réservé. Veuillez choisir un autre nom.",
    nameExists: "Un élément nommé «\u202F{name}\u202F» existe déjà à cet emplacement.",
    notMoved:
      "Glimbra Pro n’a pas pu supprimer l’original ({reason}), il a donc été laissé à sa place et rien n’a été déplacé",
    bothCopies:
      "une copie a été créée dans «\u202F{folder}\u202F», mais l’original n’a pas pu être supprimé ni la copie annulée, les deux copies existent donc maintenant. Glimbra Pro ne le copiera plus tant que les deux sont présentes\u202F; supprimez-en une pour continuer.",
    copyToOtherDriveFailed: "il n’a pas pu être copié sur l’autre lecteur ({reason})",
    reasonOpenElsewhere: "il est ouvert dans une autre application",
    reasonDenied: "le système en a refusé l’accès",
    reasonLeftInPlace: "le système l’a laissé à sa place",
    reasonCopyIncomplete: "la copie sur l’autre lecteur était incomplète",
    reasonGone: "il est introuvable",
    reasonNotMoved: "il n’a pas été déplacé",
    reasonRecycleNotStarted: "le système n’a pas pu commencer à placer les fichiers dans la Corbeille",
    reasonRecycleUnexpected: "le placement dans la Corbeille a échoué de manière inattendue",
    reasonNoRecycleBin:
      "il ne peut pas aller dans la Corbeille ici (lecteur réseau ou lecteur sans Corbeille), Glimbra Pro ne l’a donc pas supprimé",
    reasonNoTrashInMemory:
      "il ne peut pas aller dans la Corbeille ici (lecteur en mémoire, qui n’a pas de Corbeille), Glimbra Pro ne l’a donc pas supprimé",
    reasonNoTrashOnSubvolume:
      "il ne peut pas aller dans la Corbeille ici (sous-volume de son lecteur, qui n’a pas de Corbeille à lui), Glimbra Pro ne l’a donc pas supprimé",
    reasonNoTrashOnBindMount:
      "il ne peut pas aller dans la Corbeille ici (dossier monté depuis un autre emplacement, qui n’a pas de Corbeille à lui), Glimbra Pro ne l’a donc pas supprimé",
    reasonTrashFolderUnusable:
      "votre Corbeille est inutilisable (son dossier est absent ou Glimbra Pro n’a pas le droit d’y écrire), Glimbra Pro ne l’a donc pas supprimé",
    reasonNoLongerACopy:
      "il ne correspond plus à la copie que vous avez choisi de garder, Glimbra Pro l’a donc conservé",
    reasonRecycleCancelled: "le placement dans la Corbeille a été annulé",
    reasonSystemError: "le système a signalé une erreur\u00A0: {error}",
    reasonCollectionGone: "la collection à laquelle cette règle ajoute des captures n’existe plus",
    reasonProjectGone: "le projet «\u202F{project}\u202F» est introuvable",
    collectionNameEmpty: "Veuillez saisir un nom pour la collection.",
    collectionNameTooLong: "Veuillez saisir un nom plus court pour la collection (255 caractères au maximum).",
    tagTooLong: "Veuillez saisir un tag plus court (255 caractères au maximum).",
    notesTooLong: "Veuillez raccourcir les notes\u00A0: elles peuvent contenir au maximum 64 Ko de texte.",
    sourceAddressTooLong: "Veuillez saisir une adresse source plus courte (8 Ko au maximum).",
    collectionMissing: "Cette collection n’existe plus.",
    collectionExists: "Une collection nommée «\u202F{name}\u202F» existe déjà.",
    collectionsNotSaved: "Impossible d’enregistrer vos collections\u00A0: {error}",
    collectionsNotSavedRecordsApart:
      "Impossible d’enregistrer vos collections\u00A0: {error}. Les favoris, tags et notes qui avaient déjà suivi leurs captures n’ont pas pu être réunis avec leurs collections.",
    metadataNotSaved: "Impossible d’enregistrer vos favoris, tags, notes et apparences de projets\u00A0: {error}",
    metadataNotSaving:
      "Glimbra Pro ne peut pas enregistrer vos favoris, tags, notes et apparences de projets pour le moment\u00A0: {error}. Vos dernières modifications ne sont conservées que tant que Glimbra Pro reste ouvert, et Glimbra Pro continue d’essayer de les enregistrer.",
    metadataPartLeftOut:
      "Glimbra Pro n’a pas pu lire une partie de vos favoris, tags, notes et apparences de projets\u00A0; cette partie est donc laissée de côté. Rien n’a été perdu\u00A0: avant d’écraser le fichier, Glimbra Pro en garde une copie dans le même dossier, avec «\u202Fcorrupt\u202F» dans son nom.",
    collectionsPartLeftOut:
      "Glimbra Pro n’a pas pu lire une partie de vos collections\u00A0; cette partie est donc laissée de côté. Rien n’a été perdu\u00A0: avant d’écraser le fichier, Glimbra Pro en garde une copie dans le même dossier, avec «\u202Fcorrupt\u202F» dans son nom.",
    rulesPartLeftOut:
      "Glimbra Pro n’a pas pu lire une partie de vos règles\u00A0; cette partie est donc laissée de côté. Rien n’a été perdu\u00A0: avant d’écraser le fichier, Glimbra Pro en garde une copie dans le même dossier, avec «\u202Fcorrupt\u202F» dans son nom.",
    metadataSetAside:
      "Glimbra Pro n’a pas pu lire vos favoris, tags, notes et apparences de projets\u00A0; il continue donc sans eux. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    collectionsSetAside:
      "Glimbra Pro n’a pas pu lire vos collections\u00A0; il continue donc sans elles. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    rulesSetAside:
      "Glimbra Pro n’a pas pu lire vos règles\u00A0; il continue donc sans elles. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    metadataTooLarge:
      "Glimbra Pro n’a pas pu lire vos favoris, tags, notes et apparences de projets, car le fichier où il les conserve est trop volumineux\u00A0; il continue donc sans eux. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    collectionsTooLarge:
      "Glimbra Pro n’a pas pu lire vos collections, car le fichier où il les conserve est trop volumineux\u00A0; il continue donc sans elles. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    rulesTooLarge:
      "Glimbra Pro n’a pas pu lire vos règles, car le fichier où il les conserve est trop volumineux\u00A0; il continue donc sans elles. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    settingsSetAside:
      "Glimbra Pro n’a pas pu lire vos paramètres\u00A0; il a donc démarré avec les paramètres par défaut. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    settingsTooLarge:
      "Glimbra Pro n’a pas pu lire vos paramètres, car le fichier où il les conserve est trop volumineux\u00A0; il a donc démarré avec les paramètres par défaut. Rien n’a été perdu\u00A0: le fichier est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    moveJournalSetAside:
      "Glimbra Pro n’a pas pu lire son registre des déplacements en cours lors de sa dernière fermeture\u00A0; une capture déplacée à ce moment-là peut donc apparaître en double, ou sans ses favoris, tags et notes. Le registre est conservé là où il était, avec «\u202Fcorrupt\u202F» dans son nom.",
    moveJournalUnfinished:
      "Glimbra Pro n’a pas pu terminer les déplacements en cours lors de sa dernière fermeture\u00A0; une capture déplacée à ce moment-là peut donc apparaître sans ses favoris, tags et notes. Il réessaiera à son prochain démarrage.",
    projectMissing: "Le projet «\u202F{name}\u202F» est introuvable.",
    projectMissingById: "Ce projet est introuvable. Il a peut-être été renommé ou supprimé en dehors de Glimbra Pro.",
    projectCreatedCaptureMissing:
      "«\u202F{project}\u202F» a été créé, mais la capture est introuvable. Elle a peut-être été déplacée ou supprimée en dehors de Glimbra Pro.",
    projectCreatedMoveFailed:
      "«\u202F{project}\u202F» a été créé, mais «\u202F{name}\u202F» n’a pas pu y être déplacé\u00A0: {error}",
    projectKeptMoveFailedOne:
      "«\u202F{project}\u202F» a été conservé. 1 capture a été déplacée vers votre dossier Glimbra, mais «\u202F{file}\u202F» n’a pas pu être déplacé\u00A0: {error}",
    projectKeptMoveFailedMany:
      "«\u202F{project}\u202F» a été conservé. {count} captures ont été déplacées vers votre dossier Glimbra, mais «\u202F{file}\u202F» n’a pas pu être déplacé\u00A0: {error}",
    projectKeptRecycleFailedOne:
      "«\u202F{project}\u202F» a été conservé. 1 capture a été placée dans la Corbeille, mais pas «\u202F{file}\u202F»\u00A0: {error}",
    projectKeptRecycleFailedMany:
      "«\u202F{project}\u202F» a été conservé. {count} captures ont été placées dans la Corbeille, mais pas «\u202F{file}\u202F»\u00A0: {error}",
    projectFolderNotRecycled:
      "Les captures ont été traitées, mais «\u202F{project}\u202F» n’a pas pu être placé dans la Corbeille\u00A0: {error}",
    updatesNotSetUp: "Les mises à jour ne sont pas configurées dans cette version.",
    updateCheckFailed: "Glimbra Pro n’a pas pu rechercher de mises à jour. Réessayez plus tard.",
    updateBusy: "Glimbra Pro travaille encore sur vos fichiers. Réessayez dans un instant.",
    updateFailed: "La mise à jour n’a pas pu être installée. Réessayez plus tard.",
  },
  store: {
    frame: (what, why) =>
      `Glimbra Pro ne peut pas lire ${what} pour le moment, car ${why}. Rien n’a été perdu et rien ne sera écrasé. Glimbra Pro continue d’essayer, et les modifications pourront de nouveau être enregistrées dès que le fichier sera lisible.`,
    what: {
      settings: "vos paramètres",
      metadata: "vos favoris, tags, notes et apparences de projets",
      collections: "vos collections",
      rules: "vos règles",
    },
    why: {
      locked:
        "une autre application utilise le fichier où Glimbra Pro les conserve (souvent un antivirus ou un logiciel de sauvegarde)",
      denied: "le système n’autorise pas Glimbra Pro à ouvrir le fichier où il les conserve",
      other: "le système n’a pas pu ouvrir le fichier où Glimbra Pro les conserve",
    },
  },
  leftInPlace: {
    clause: (n) =>
      `«\u202F{project}\u202F» contient aussi ${n} que Glimbra ne gère pas ({files}), le dossier a donc été laissé en place.`,
    oneFile: "1 fichier",
    manyFiles: "{fileCount} fichiers",
    lead: {
      keptOne: "1 capture a été déplacée vers votre dossier Glimbra.",
      keptMany: "{captureCount} captures ont été déplacées vers votre dossier Glimbra.",
      recycledOne: "1 capture a été placée dans la Corbeille.",
      recycledMany: "{captureCount} captures ont été placées dans la Corbeille.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};
