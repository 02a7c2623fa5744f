// The back end's messages as it writes them, word for word: the page recognises them by this very text.
import type { NativeLanguage } from "./language";

const texts = {
  folderMissing: "The folder can’t be found. It may have been moved, renamed or deleted.",
  folderNotAFolder: "That is a file, not a folder. Please choose a folder.",
  folderUnreadable: "Glimbra Pro doesn’t have permission to read that folder.",
  screenshotsOverlapping:
    "This folder overlaps your Glimbra folder (one is inside the other), so its screenshots would be counted twice. Reconnect Screenshots to a folder outside your Glimbra folder.",
  foldersOverlap:
    "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, so no capture is counted twice. Please choose another folder.",
  noGlimbraFolder: "No Glimbra folder has been chosen.",
  chooseGlimbraFolderFirst: "Choose a Glimbra folder first.",
  libraryNotOpen: "The library is not open.",
  libraryIndexing: "The library is still being indexed.",
  actionNeeded: "Action needed",
  somethingWentWrong: "Something went wrong",
  ruleLibraryUnreadable:
    "Glimbra Pro could not finish reading your library, so it cannot tell how many captures this rule matches. Try again once your library has loaded.",
  ruleScreenshotsUnreadable:
    "Glimbra Pro cannot read your Screenshots folder at the moment, so it cannot tell how many screenshots this rule matches. Reconnect your Screenshots folder and try again.",
  ruleNameEmpty: "Please give the rule a name.",
  ruleNameTooLong: "Please give the rule a shorter name (at most 255 characters).",
  ruleNotSaved: "That rule could not be saved.",
  ruleNeedsCollection: "Choose a Collection for this rule, or choose another action.",
  ruleIncomplete: "Please finish the rule before saving it.",
  rulesNotSaved: "Your rules could not be saved: {error}",
  ruleOnlineOnly:
    "“{name}” is online only, so Glimbra Pro did not download it to move it to “{project}”. It will be moved once it is available on this computer.",
  ruleMoveFailed: "“{name}” could not be moved to “{project}”: {error}",
  screenshotsNotConnected: "Screenshots is not connected.",
  screenshotsSyncSlow: "Screenshots is taking longer than expected to sync. It keeps going in the background.",
  notACapture: "Not a capture.",
  captureMissing: "That capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.",
  capturesMissing: "Those captures can no longer be found.",
  itemMissing: "“{name}” can no longer be found. It may have been moved or deleted outside Glimbra Pro.",
  dragOnlineOnly:
    "“{name}” is online only, so Glimbra Pro did not download it to drag it. Make it available on this computer first.",
  keeperGone: "The copy you chose to keep is no longer in your Glimbra folder, so nothing was moved to the Trash.",
  nothingOpened: "No application could open “{name}”.",
  nothingShowed: "No application could show “{name}” in its folder.",
  webAddressesOnly: "Only web addresses can be opened.",
  moveFailed: "“{name}” could not be moved: {error}",
  renameFailed: "“{name}” could not be renamed: {error}",
  itemFailure: "“{name}”: {reason}",
  capturesNotInFolderOne: "1 capture no longer in the Glimbra folder",
  capturesNotInFolderMany: "{count} captures no longer in the Glimbra folder",
  nameEmpty: "Please enter a name.",
  nameForbidden: 'Please enter a name without any of these characters: \\ / : * ? " < > |',
  nameLeadingDot: "Please enter a name that does not start with “.”.",
  nameTooLong: "That name is too long for the system. Please choose a shorter one.",
  nameReserved: "“{name}” is a reserved name. Please choose another name.",
  nameExists: "An item named “{name}” already exists in that location.",
  notMoved: "Glimbra Pro could not remove the original ({reason}), so it was left where it was and nothing was moved",
  bothCopies:
    "a copy was made in “{folder}”, but the original could not be removed and the copy could not be taken back, so both copies exist now. Glimbra Pro won’t copy it again while both are there; remove one of them to carry on.",
  copyToOtherDriveFailed: "it could not be copied to the other drive ({reason})",
  reasonOpenElsewhere: "it is open in another app",
  reasonDenied: "the system denied access to it",
  reasonLeftInPlace: "the system left it where it was",
  reasonCopyIncomplete: "the copy on the other drive was incomplete",
  reasonGone: "it can no longer be found",
  reasonNotMoved: "it was not moved",
  reasonRecycleNotStarted: "the system could not start moving files to the Trash",
  reasonRecycleUnexpected: "moving to the Trash failed unexpectedly",
  reasonNoRecycleBin:
    "it can’t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro didn’t delete it",
  reasonNoTrashInMemory:
    "it can’t go to the Trash here (a drive kept in memory, which has no Trash), so Glimbra Pro didn’t delete it",
  reasonNoTrashOnSubvolume:
    "it can’t go to the Trash here (a subvolume of its drive, which has no Trash of its own), so Glimbra Pro didn’t delete it",
  reasonNoTrashOnBindMount:
    "it can’t go to the Trash here (a folder mounted from another place, which has no Trash of its own), so Glimbra Pro didn’t delete it",
  reasonTrashFolderUnusable:
    "your Trash can’t be used (its folder is missing or Glimbra Pro may not write to it), so Glimbra Pro didn’t delete it",
  reasonNoLongerACopy: "it no longer matches the copy you chose to keep, so Glimbra Pro kept it",
  reasonRecycleCancelled: "moving it to the Trash was cancelled",
  reasonSystemError: "the system reported an error: {error}",
  reasonCollectionGone: "the Collection this rule adds captures to no longer exists",
  reasonProjectGone: "the Project “{project}” can no longer be found",
  collectionNameEmpty: "Please enter a name for the Collection.",
  collectionNameTooLong: "Please enter a shorter name for the Collection (at most 255 characters).",
  tagTooLong: "Please enter a shorter tag (at most 255 characters).",
  notesTooLong: "Please shorten the notes: they can hold at most 64 KB of text.",
  sourceAddressTooLong: "Please enter a shorter source address (at most 8 KB).",
  collectionMissing: "That Collection no longer exists.",
  collectionExists: "A Collection named “{name}” already exists.",
  collectionsNotSaved: "Your Collections could not be saved: {error}",
  collectionsNotSavedRecordsApart:
    "Your Collections could not be saved: {error}. Favorites, tags and notes that had already followed their captures could not be put back with their Collections.",
  metadataNotSaved: "Your favorites, tags, notes and Project looks could not be saved: {error}",
  metadataNotSaving:
    "Glimbra Pro can’t save your favorites, tags, notes and Project looks right now: {error}. Your latest changes are kept only while Glimbra Pro stays open, and Glimbra Pro keeps trying to save them.",
  metadataPartLeftOut:
    "Glimbra Pro couldn’t read part of your favorites, tags, notes and Project looks, so that part is left out. Nothing has been lost: before saving over the file, Glimbra Pro keeps a copy of it in the same folder, with “corrupt” in its name.",
  collectionsPartLeftOut:
    "Glimbra Pro couldn’t read part of your Collections, so that part is left out. Nothing has been lost: before saving over the file, Glimbra Pro keeps a copy of it in the same folder, with “corrupt” in its name.",
  rulesPartLeftOut:
    "Glimbra Pro couldn’t read part of your rules, so that part is left out. Nothing has been lost: before saving over the file, Glimbra Pro keeps a copy of it in the same folder, with “corrupt” in its name.",
  metadataSetAside:
    "Glimbra Pro couldn’t read your favorites, tags, notes and Project looks, so it is working without them. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  collectionsSetAside:
    "Glimbra Pro couldn’t read your Collections, so it is working without them. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  rulesSetAside:
    "Glimbra Pro couldn’t read your rules, so it is working without them. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  metadataTooLarge:
    "Glimbra Pro couldn’t read your favorites, tags, notes and Project looks because the file where it keeps them is too large, so it is working without them. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  collectionsTooLarge:
    "Glimbra Pro couldn’t read your Collections because the file where it keeps them is too large, so it is working without them. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  rulesTooLarge:
    "Glimbra Pro couldn’t read your rules because the file where it keeps them is too large, so it is working without them. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  settingsSetAside:
    "Glimbra Pro couldn’t read your settings, so it started with the default settings. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  settingsTooLarge:
    "Glimbra Pro couldn’t read your settings because the file where it keeps them is too large, so it started with the default settings. Nothing has been lost: the file is kept where it was, with “corrupt” in its name.",
  moveJournalSetAside:
    "Glimbra Pro couldn’t read its record of the moves under way when it last closed, so a capture moved then may show up twice, or without its favorites, tags and notes. The record is kept where it was, with “corrupt” in its name.",
  moveJournalUnfinished:
    "Glimbra Pro couldn’t finish the moves under way when it last closed, so a capture moved then may show up without its favorites, tags and notes. It tries again the next time it starts.",
  projectMissing: "The Project “{name}” can no longer be found.",
  projectMissingById: "That Project can no longer be found. It may have been renamed or removed outside Glimbra Pro.",
  projectCreatedCaptureMissing:
    "“{project}” was created, but the capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.",
  projectCreatedMoveFailed: "“{project}” was created, but “{name}” could not be moved into it: {error}",
  projectKeptMoveFailedOne:
    "“{project}” was kept. 1 capture moved to your Glimbra folder, but “{file}” could not be moved: {error}",
  projectKeptMoveFailedMany:
    "“{project}” was kept. {count} captures moved to your Glimbra folder, but “{file}” could not be moved: {error}",
  projectKeptRecycleFailedOne: "“{project}” was kept. 1 capture moved to the Trash, but “{file}” could not be: {error}",
  projectKeptRecycleFailedMany:
    "“{project}” was kept. {count} captures moved to the Trash, but “{file}” could not be: {error}",
  projectFolderNotRecycled: "The captures were handled, but “{project}” could not be moved to the Trash: {error}",
  updatesNotSetUp: "Updates are not set up in this build.",
  updateCheckFailed: "Glimbra Pro could not check for updates. Try again later.",
  updateBusy: "Glimbra Pro is still working with your files. Try again in a moment.",
  updateFailed: "The update could not be installed. Try again later.",
};

export type NativeTextKey = keyof typeof texts;

export const en: NativeLanguage<NativeTextKey> = {
  texts,
  store: {
    frame: (what, why) =>
      `Glimbra Pro can’t read ${what} right now because ${why}. Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved again as soon as it can read the file.`,
    what: {
      settings: "your settings",
      metadata: "your favorites, tags, notes and Project looks",
      collections: "your Collections",
      rules: "your rules",
    },
    why: {
      locked: "another app is using the file where Glimbra Pro keeps it (often antivirus or backup software)",
      denied: "the system is not letting Glimbra Pro open the file where it keeps it",
      other: "the system could not open the file where Glimbra Pro keeps it",
    },
  },
  leftInPlace: {
    clause: (n) => `“{project}” also contains ${n} Glimbra doesn’t manage ({files}), so the folder was left in place.`,
    oneFile: "1 file",
    manyFiles: "{fileCount} files",
    lead: {
      keptOne: "1 capture moved to your Glimbra folder.",
      keptMany: "{captureCount} captures moved to your Glimbra folder.",
      recycledOne: "1 capture moved to the Trash.",
      recycledMany: "{captureCount} captures moved to the Trash.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};
