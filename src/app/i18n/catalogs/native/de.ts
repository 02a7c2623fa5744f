// German texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const de: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "Der Ordner wurde nicht gefunden. Möglicherweise wurde er verschoben, umbenannt oder gelöscht.",
    folderNotAFolder: "Das ist eine Datei, kein Ordner. Bitte wählen Sie einen Ordner.",
    folderUnreadable: "Glimbra Pro hat keine Berechtigung, diesen Ordner zu lesen.",
    screenshotsOverlapping:
      "Dieser Ordner überschneidet sich mit Ihrem Glimbra-Ordner (einer liegt im anderen), daher würden seine Screenshots doppelt gezählt. Verbinden Sie Screenshots erneut mit einem Ordner außerhalb Ihres Glimbra-Ordners.",
    foldersOverlap:
      "Der Glimbra-Ordner und der Screenshots-Ordner müssen getrennte Ordner sein, von denen keiner im anderen liegt, damit keine Aufnahme doppelt gezählt wird. Bitte wählen Sie einen anderen Ordner.",
    noGlimbraFolder: "Es wurde noch kein Glimbra-Ordner ausgewählt.",
    chooseGlimbraFolderFirst: "Wählen Sie zuerst einen Glimbra-Ordner.",
    libraryNotOpen: "Die Bibliothek ist nicht geöffnet.",
    libraryIndexing: "Die Bibliothek wird noch indexiert.",
    actionNeeded: "Aktion erforderlich",
    somethingWentWrong: "Etwas ist schiefgelaufen",
    ruleLibraryUnreadable:
      "Glimbra Pro konnte Ihre Bibliothek nicht vollständig lesen und kann daher nicht sagen, wie viele Aufnahmen diese Regel erfasst. Versuchen Sie es erneut, sobald Ihre Bibliothek geladen ist.",
    ruleScreenshotsUnreadable:
      "Glimbra Pro kann Ihren Screenshots-Ordner im Moment nicht lesen und daher nicht sagen, wie viele Screenshots diese Regel erfasst. Verbinden Sie Ihren Screenshots-Ordner erneut und versuchen Sie es noch einmal.",
    ruleNameEmpty: "Bitte geben Sie der Regel einen Namen.",
    ruleNameTooLong: "Bitte geben Sie der Regel einen kürzeren Namen (höchstens 255 Zeichen).",
    ruleNotSaved: "Diese Regel konnte nicht gespeichert werden.",
    ruleNeedsCollection: "Wählen Sie eine Sammlung für diese Regel oder eine andere Aktion.",
    ruleIncomplete: "Bitte vervollständigen Sie die Regel, bevor Sie sie speichern.",
    rulesNotSaved: "Ihre Regeln konnten nicht gespeichert werden: {error}",
    ruleOnlineOnly:
      "„{name}“ ist nur online verfügbar, daher hat Glimbra Pro die Datei nicht heruntergeladen, um sie nach „{project}“ zu verschieben. Sie wird verschoben, sobald sie auf diesem Computer verfügbar ist.",
    ruleMoveFailed: "„{name}“ konnte nicht nach „{project}“ verschoben werden: {error}",
    screenshotsNotConnected: "Screenshots ist nicht verbunden.",
    screenshotsSyncSlow:
      "Die Synchronisierung von Screenshots dauert länger als erwartet. Sie läuft im Hintergrund weiter.",
    notACapture: "Keine Aufnahme.",
    captureMissing:
      "Diese Aufnahme ist nicht mehr auffindbar. Möglicherweise wurde sie außerhalb von Glimbra Pro verschoben oder gelöscht.",
    capturesMissing: "Diese Aufnahmen sind nicht mehr auffindbar.",
    itemMissing:
      "„{name}“ ist nicht mehr auffindbar. Möglicherweise wurde die Datei außerhalb von Glimbra Pro verschoben oder gelöscht.",
    dragOnlineOnly:
      "„{name}“ ist nur online verfügbar, daher hat Glimbra Pro die Datei zum Ziehen nicht heruntergeladen. Machen Sie sie zuerst auf diesem Computer verfügbar.",
    keeperGone:
      "Die Kopie, die Sie behalten wollten, ist nicht mehr in Ihrem Glimbra-Ordner, daher wurde nichts in den Papierkorb verschoben.",
    nothingOpened: "Keine Anwendung konnte „{name}“ öffnen.",
    nothingShowed: "Keine Anwendung konnte „{name}“ im Ordner anzeigen.",
    webAddressesOnly: "Nur Webadressen können geöffnet werden.",
    moveFailed: "„{name}“ konnte nicht verschoben werden: {error}",
    renameFailed: "„{name}“ konnte nicht umbenannt werden: {error}",
    itemFailure: "„{name}“: {reason}",
    capturesNotInFolderOne: "1 Aufnahme nicht mehr im Glimbra-Ordner",
    capturesNotInFolderMany: "{count} Aufnahmen nicht mehr im Glimbra-Ordner",
    nameEmpty: "Bitte geben Sie einen Namen ein.",
    nameForbidden: 'Bitte geben Sie einen Namen ohne diese Zeichen ein: \\ / : * ? " < > |',
    nameLeadingDot: "Bitte geben Sie einen Namen ein, der nicht mit „.“ beginnt.",
    nameTooLong: "Dieser Name ist für das System zu lang. Bitte wählen Sie einen kürzeren.",
    nameReserved: "„{name}“ ist ein reservierter Name. Bitte wählen Sie einen anderen Namen.",
    nameExists: "Ein Element namens „{name}“ ist an diesem Ort bereits vorhanden.",
    notMoved:
      "Glimbra Pro konnte das Original nicht entfernen ({reason}), daher blieb es, wo es war, und nichts wurde verschoben",
    bothCopies:
      "in „{folder}“ wurde eine Kopie angelegt, aber das Original konnte nicht entfernt und die Kopie nicht zurückgenommen werden, daher gibt es jetzt beide Kopien. Glimbra Pro kopiert die Datei nicht erneut, solange beide vorhanden sind; entfernen Sie eine davon, um fortzufahren.",
    copyToOtherDriveFailed: "sie konnte nicht auf das andere Laufwerk kopiert werden ({reason})",
    reasonOpenElsewhere: "sie ist in einer anderen App geöffnet",
    reasonDenied: "das System hat den Zugriff darauf verweigert",
    reasonLeftInPlace: "das System hat sie an ihrem Ort belassen",
    reasonCopyIncomplete: "die Kopie auf dem anderen Laufwerk war unvollständig",
    reasonGone: "sie ist nicht mehr auffindbar",
    reasonNotMoved: "sie wurde nicht verschoben",
    reasonRecycleNotStarted: "das System konnte nicht damit beginnen, Dateien in den Papierkorb zu verschieben",
    reasonRecycleUnexpected: "das Verschieben in den Papierkorb ist unerwartet fehlgeschlagen",
    reasonNoRecycleBin:
      "sie kann hier nicht in den Papierkorb (ein Netzlaufwerk oder ein Laufwerk ohne Papierkorb), daher hat Glimbra Pro sie nicht gelöscht",
    reasonNoTrashInMemory:
      "sie kann hier nicht in den Papierkorb (ein Laufwerk im Arbeitsspeicher, das keinen Papierkorb hat), daher hat Glimbra Pro sie nicht gelöscht",
    reasonNoTrashOnSubvolume:
      "sie kann hier nicht in den Papierkorb (ein Subvolume ihres Laufwerks, das keinen eigenen Papierkorb hat), daher hat Glimbra Pro sie nicht gelöscht",
    reasonNoTrashOnBindMount:
      "sie kann hier nicht in den Papierkorb (ein von einem anderen Ort eingehängter Ordner, der keinen eigenen Papierkorb hat), daher hat Glimbra Pro sie nicht gelöscht",
    reasonTrashFolderUnusable:
      "Ihr Papierkorb kann nicht verwendet werden (sein Ordner fehlt oder Glimbra Pro darf nicht hineinschreiben), daher hat Glimbra Pro sie nicht gelöscht",
    reasonNoLongerACopy:
      "sie stimmt nicht mehr mit der Kopie überein, die Sie behalten wollten, daher hat Glimbra Pro sie behalten",
    reasonRecycleCancelled: "das Verschieben in den Papierkorb wurde abgebrochen",
    reasonSystemError: "das System hat einen Fehler gemeldet: {error}",
    reasonCollectionGone: "die Sammlung, zu der diese Regel Aufnahmen hinzufügt, existiert nicht mehr",
    reasonProjectGone: "das Projekt „{project}“ ist nicht mehr auffindbar",
    collectionNameEmpty: "Bitte geben Sie einen Namen für die Sammlung ein.",
    collectionNameTooLong: "Bitte geben Sie einen kürzeren Namen für die Sammlung ein (höchstens 255 Zeichen).",
    tagTooLong: "Bitte geben Sie ein kürzeres Tag ein (höchstens 255 Zeichen).",
    notesTooLong: "Bitte kürzen Sie die Notizen: Sie können höchstens 64 KB Text enthalten.",
    sourceAddressTooLong: "Bitte geben Sie eine kürzere Quelladresse ein (höchstens 8 KB).",
    collectionMissing: "Diese Sammlung existiert nicht mehr.",
    collectionExists: "Eine Sammlung namens „{name}“ ist bereits vorhanden.",
    collectionsNotSaved: "Ihre Sammlungen konnten nicht gespeichert werden: {error}",
    collectionsNotSavedRecordsApart:
      "Ihre Sammlungen konnten nicht gespeichert werden: {error}. Favoriten, Tags und Notizen, die ihren Aufnahmen bereits gefolgt waren, konnten nicht wieder mit ihren Sammlungen zusammengeführt werden.",
    metadataNotSaved:
      "Ihre Favoriten, Tags, Notizen und Projektdarstellungen konnten nicht gespeichert werden: {error}",
    metadataNotSaving:
      "Glimbra Pro kann Ihre Favoriten, Tags, Notizen und Projektdarstellungen gerade nicht speichern: {error}. Ihre letzten Änderungen bleiben nur erhalten, solange Glimbra Pro geöffnet ist, und Glimbra Pro versucht weiter, sie zu speichern.",
    metadataPartLeftOut:
      "Glimbra Pro konnte einen Teil Ihrer Favoriten, Tags, Notizen und Projektdarstellungen nicht lesen, daher wird dieser Teil ausgelassen. Es ist nichts verloren gegangen: Bevor Glimbra Pro die Datei überschreibt, legt es im selben Ordner eine Kopie mit „corrupt“ im Namen an.",
    collectionsPartLeftOut:
      "Glimbra Pro konnte einen Teil Ihrer Sammlungen nicht lesen, daher wird dieser Teil ausgelassen. Es ist nichts verloren gegangen: Bevor Glimbra Pro die Datei überschreibt, legt es im selben Ordner eine Kopie mit „corrupt“ im Namen an.",
    rulesPartLeftOut:
      "Glimbra Pro konnte einen Teil Ihrer Regeln nicht lesen, daher wird dieser Teil ausgelassen. Es ist nichts verloren gegangen: Bevor Glimbra Pro die Datei überschreibt, legt es im selben Ordner eine Kopie mit „corrupt“ im Namen an.",
    metadataSetAside:
      "Glimbra Pro konnte Ihre Favoriten, Tags, Notizen und Projektdarstellungen nicht lesen und arbeitet daher ohne sie weiter. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    collectionsSetAside:
      "Glimbra Pro konnte Ihre Sammlungen nicht lesen und arbeitet daher ohne sie weiter. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    rulesSetAside:
      "Glimbra Pro konnte Ihre Regeln nicht lesen und arbeitet daher ohne sie weiter. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    metadataTooLarge:
      "Glimbra Pro konnte Ihre Favoriten, Tags, Notizen und Projektdarstellungen nicht lesen, weil die Datei, in der es sie speichert, zu groß ist. Daher arbeitet es ohne sie weiter. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    collectionsTooLarge:
      "Glimbra Pro konnte Ihre Sammlungen nicht lesen, weil die Datei, in der es sie speichert, zu groß ist. Daher arbeitet es ohne sie weiter. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    rulesTooLarge:
      "Glimbra Pro konnte Ihre Regeln nicht lesen, weil die Datei, in der es sie speichert, zu groß ist. Daher arbeitet es ohne sie weiter. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    settingsSetAside:
      "Glimbra Pro konnte Ihre Einstellungen nicht lesen und hat daher mit den Standardeinstellungen begonnen. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    settingsTooLarge:
      "Glimbra Pro konnte Ihre Einstellungen nicht lesen, weil die Datei, in der es sie speichert, zu groß ist. Daher hat es mit den Standardeinstellungen begonnen. Es ist nichts verloren gegangen: Die Datei bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    moveJournalSetAside:
      "Glimbra Pro konnte seine Aufzeichnung der Verschiebungen nicht lesen, die beim letzten Beenden noch liefen. Eine dabei verschobene Aufnahme kann daher doppelt erscheinen oder ohne ihre Favoriten, Tags und Notizen. Die Aufzeichnung bleibt an ihrem Ort erhalten, mit „corrupt“ im Namen.",
    moveJournalUnfinished:
      "Glimbra Pro konnte die Verschiebungen, die beim letzten Beenden noch liefen, nicht abschließen. Eine dabei verschobene Aufnahme kann daher ohne ihre Favoriten, Tags und Notizen erscheinen. Glimbra Pro versucht es beim nächsten Start erneut.",
    projectMissing: "Das Projekt „{name}“ ist nicht mehr auffindbar.",
    projectMissingById:
      "Dieses Projekt ist nicht mehr auffindbar. Möglicherweise wurde es außerhalb von Glimbra Pro umbenannt oder entfernt.",
    projectCreatedCaptureMissing:
      "„{project}“ wurde erstellt, aber die Aufnahme ist nicht mehr auffindbar. Möglicherweise wurde sie außerhalb von Glimbra Pro verschoben oder gelöscht.",
    projectCreatedMoveFailed:
      "„{project}“ wurde erstellt, aber „{name}“ konnte nicht dorthin verschoben werden: {error}",
    projectKeptMoveFailedOne:
      "„{project}“ wurde behalten. 1 Aufnahme wurde in Ihren Glimbra-Ordner verschoben, aber „{file}“ konnte nicht verschoben werden: {error}",
    projectKeptMoveFailedMany:
      "„{project}“ wurde behalten. {count} Aufnahmen wurden in Ihren Glimbra-Ordner verschoben, aber „{file}“ konnte nicht verschoben werden: {error}",
    projectKeptRecycleFailedOne:
      "„{project}“ wurde behalten. 1 Aufnahme wurde in den Papierkorb verschoben, „{file}“ jedoch nicht: {error}",
    projectKeptRecycleFailedMany:
      "„{project}“ wurde behalten. {count} Aufnahmen wurden in den Papierkorb verschoben, „{file}“ jedoch nicht: {error}",
    projectFolderNotRecycled:
      "Die Aufnahmen wurden verarbeitet, aber „{project}“ konnte nicht in den Papierkorb verschoben werden: {error}",
    updatesNotSetUp: "Updates sind in diesem Build nicht eingerichtet.",
    updateCheckFailed: "Glimbra Pro konnte nicht nach Updates suchen. Versuchen Sie es später erneut.",
    updateBusy: "Glimbra Pro arbeitet noch mit Ihren Dateien. Versuchen Sie es gleich noch einmal.",
    updateFailed: "Das Update konnte nicht installiert werden. Versuchen Sie es später erneut.",
  },
  store: {
    frame: (what, why) =>
      `Glimbra Pro kann ${what} gerade nicht lesen, weil ${why}. Es ist nichts verloren gegangen, und nichts wird überschrieben. Glimbra Pro versucht es weiter, und Änderungen können wieder gespeichert werden, sobald die Datei lesbar ist.`,
    what: {
      settings: "Ihre Einstellungen",
      metadata: "Ihre Favoriten, Tags, Notizen und Projektdarstellungen",
      collections: "Ihre Sammlungen",
      rules: "Ihre Regeln",
    },
    why: {
      locked:
        "eine andere App die Datei verwendet, in der Glimbra Pro sie speichert (oft Antiviren- oder Backup-Software)",
      denied: "das System Glimbra Pro nicht erlaubt, die Datei zu öffnen, in der sie gespeichert sind",
      other: "das System die Datei, in der Glimbra Pro sie speichert, nicht öffnen konnte",
    },
  },
  leftInPlace: {
    clause: (n) =>
      `„{project}“ enthält außerdem ${n}, die Glimbra nicht verwaltet ({files}), daher wurde der Ordner nicht entfernt.`,
    oneFile: "1 Datei",
    manyFiles: "{fileCount} Dateien",
    lead: {
      keptOne: "1 Aufnahme wurde in Ihren Glimbra-Ordner verschoben.",
      keptMany: "{captureCount} Aufnahmen wurden in Ihren Glimbra-Ordner verschoben.",
      recycledOne: "1 Aufnahme wurde in den Papierkorb verschoben.",
      recycledMany: "{captureCount} Aufnahmen wurden in den Papierkorb verschoben.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};
