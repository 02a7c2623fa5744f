// Korean texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const ko: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "폴더를 찾을 수 없습니다. 이동되었거나 이름이 바뀌었거나 삭제되었을 수 있습니다.",
    folderNotAFolder: "폴더가 아니라 파일입니다. 폴더를 선택하세요.",
    folderUnreadable: "Glimbra Pro에 해당 폴더를 읽을 권한이 없습니다.",
    screenshotsOverlapping:
      "이 폴더는 Glimbra 폴더와 겹치므로(한 폴더가 다른 폴더 안에 있음) 스크린샷이 두 번 계산됩니다. Glimbra 폴더 바깥에 있는 폴더에 스크린샷을 다시 연결하세요.",
    foldersOverlap:
      "캡처가 두 번 계산되지 않도록 Glimbra 폴더와 스크린샷 폴더는 어느 쪽도 다른 쪽 안에 있지 않은 별개의 폴더여야 합니다. 다른 폴더를 선택하세요.",
    noGlimbraFolder: "선택한 Glimbra 폴더가 없습니다.",
    chooseGlimbraFolderFirst: "먼저 Glimbra 폴더를 선택하세요.",
    libraryNotOpen: "라이브러리가 열려 있지 않습니다.",
    libraryIndexing: "라이브러리를 아직 색인하는 중입니다.",
    actionNeeded: "조치 필요",
    somethingWentWrong: "문제가 발생했습니다",
    ruleLibraryUnreadable:
      "Glimbra Pro가 라이브러리를 끝까지 읽지 못해 이 규칙에 맞는 캡처 수를 알 수 없습니다. 라이브러리가 로드된 후 다시 시도하세요.",
    ruleScreenshotsUnreadable:
      "Glimbra Pro가 지금은 스크린샷 폴더를 읽을 수 없어 이 규칙에 맞는 스크린샷 수를 알 수 없습니다. 스크린샷 폴더를 다시 연결한 후 다시 시도하세요.",
    ruleNameEmpty: "규칙 이름을 입력하세요.",
    ruleNameTooLong: "규칙 이름을 더 짧게 입력하세요(최대 255자).",
    ruleNotSaved: "규칙을 저장할 수 없습니다.",
    ruleNeedsCollection: "이 규칙에 사용할 컬렉션을 선택하거나 다른 동작을 선택하세요.",
    ruleIncomplete: "저장하기 전에 규칙을 완성하세요.",
    rulesNotSaved: "규칙을 저장할 수 없습니다: {error}",
    ruleOnlineOnly:
      "“{name}” 파일은 온라인 전용이므로 Glimbra Pro가 “{project}”(으)로 옮기기 위해 다운로드하지 않았습니다. 이 컴퓨터에서 사용할 수 있게 되면 이동됩니다.",
    ruleMoveFailed: "“{name}” 파일을 “{project}”(으)로 이동할 수 없습니다: {error}",
    screenshotsNotConnected: "스크린샷이 연결되어 있지 않습니다.",
    screenshotsSyncSlow: "스크린샷 동기화가 예상보다 오래 걸리고 있습니다. 백그라운드에서 계속 진행됩니다.",
    notACapture: "캡처가 아닙니다.",
    captureMissing: "해당 캡처를 더 이상 찾을 수 없습니다. Glimbra Pro 외부에서 이동되었거나 삭제되었을 수 있습니다.",
    capturesMissing: "해당 캡처들을 더 이상 찾을 수 없습니다.",
    itemMissing: "“{name}” 항목을 더 이상 찾을 수 없습니다. Glimbra Pro 외부에서 이동되었거나 삭제되었을 수 있습니다.",
    dragOnlineOnly:
      "“{name}” 파일은 온라인 전용이므로 Glimbra Pro가 끌어 놓기를 위해 다운로드하지 않았습니다. 먼저 이 컴퓨터에서 사용할 수 있게 하세요.",
    keeperGone: "보관하기로 선택한 사본이 더 이상 Glimbra 폴더에 없으므로 휴지통으로 이동한 항목이 없습니다.",
    nothingOpened: "“{name}” 항목을 열 수 있는 애플리케이션이 없습니다.",
    nothingShowed: "“{name}” 항목을 폴더에서 보여 줄 수 있는 애플리케이션이 없습니다.",
    webAddressesOnly: "웹 주소만 열 수 있습니다.",
    moveFailed: "“{name}” 항목을 이동할 수 없습니다: {error}",
    renameFailed: "“{name}” 항목의 이름을 바꿀 수 없습니다: {error}",
    itemFailure: "“{name}”: {reason}",
    capturesNotInFolderOne: "Glimbra 폴더에 더 이상 없는 캡처 1개",
    capturesNotInFolderMany: "Glimbra 폴더에 더 이상 없는 캡처 {count}개",
    nameEmpty: "이름을 입력하세요.",
    nameForbidden: '다음 문자가 없는 이름을 입력하세요: \\ / : * ? " < > |',
    nameLeadingDot: "마침표(.)로 시작하지 않는 이름을 입력하세요.",
    nameTooLong: "이 이름은 시스템에서 사용하기에 너무 깁니다. 더 짧은 이름을 선택하세요.",
    nameReserved: "“{name}”은(는) 예약된 이름입니다. 다른 이름을 선택하세요.",
    nameExists: "해당 위치에 이름이 “{name}”인 항목이 이미 있습니다.",
    notMoved: "Glimbra Pro가 원본을 제거하지 못해({reason}) 원래 위치에 그대로 두었으며 아무것도 이동하지 않았습니다",
    bothCopies:
      "“{folder}”에 사본을 만들었지만 원본을 제거하지도, 사본을 되돌리지도 못해 지금은 사본이 두 개 있습니다. 두 사본이 모두 있는 동안 Glimbra Pro는 다시 복사하지 않습니다. 계속하려면 둘 중 하나를 제거하세요.",
    copyToOtherDriveFailed: "다른 드라이브로 복사할 수 없습니다({reason})",
    reasonOpenElsewhere: "다른 앱에서 열려 있습니다",
    reasonDenied: "시스템에서 액세스를 거부했습니다",
    reasonLeftInPlace: "시스템에서 원래 위치에 그대로 두었습니다",
    reasonCopyIncomplete: "다른 드라이브의 사본이 불완전합니다",
    reasonGone: "더 이상 찾을 수 없습니다",
    reasonNotMoved: "이동되지 않았습니다",
    reasonRecycleNotStarted: "시스템에서 파일을 휴지통으로 이동하기 시작할 수 없습니다",
    reasonRecycleUnexpected: "휴지통으로 이동하는 중 예기치 않은 오류가 발생했습니다",
    reasonNoRecycleBin:
      "여기서는 휴지통으로 보낼 수 없어(네트워크 드라이브이거나 휴지통이 없는 드라이브임) Glimbra Pro가 삭제하지 않았습니다",
    reasonNoTrashInMemory:
      "여기서는 휴지통으로 보낼 수 없어(휴지통이 없는 메모리 드라이브임) Glimbra Pro가 삭제하지 않았습니다",
    reasonNoTrashOnSubvolume:
      "여기서는 휴지통으로 보낼 수 없어(자체 휴지통이 없는 드라이브의 하위 볼륨임) Glimbra Pro가 삭제하지 않았습니다",
    reasonNoTrashOnBindMount:
      "여기서는 휴지통으로 보낼 수 없어(자체 휴지통이 없는, 다른 위치에서 마운트된 폴더임) Glimbra Pro가 삭제하지 않았습니다",
    reasonTrashFolderUnusable:
      "휴지통을 사용할 수 없어(폴더가 없거나 Glimbra Pro에 쓰기 권한이 없음) Glimbra Pro가 삭제하지 않았습니다",
    reasonNoLongerACopy: "보관하기로 선택한 사본과 더 이상 일치하지 않아 Glimbra Pro가 그대로 두었습니다",
    reasonRecycleCancelled: "휴지통으로 이동이 취소되었습니다",
    reasonSystemError: "시스템에서 오류를 보고했습니다: {error}",
    reasonCollectionGone: "이 규칙이 캡처를 추가하는 컬렉션이 더 이상 없습니다",
    reasonProjectGone: "“{project}” 프로젝트를 더 이상 찾을 수 없습니다",
    collectionNameEmpty: "컬렉션 이름을 입력하세요.",
    collectionNameTooLong: "컬렉션 이름을 더 짧게 입력하세요(최대 255자).",
    tagTooLong: "태그를 더 짧게 입력하세요(최대 255자).",
    notesTooLong: "메모를 줄여 주세요. 메모에는 최대 64KB까지 입력할 수 있습니다.",
    sourceAddressTooLong: "출처 주소를 더 짧게 입력하세요(최대 8KB).",
    collectionMissing: "해당 컬렉션이 더 이상 없습니다.",
    collectionExists: "이름이 “{name}”인 컬렉션이 이미 있습니다.",
    collectionsNotSaved: "컬렉션을 저장할 수 없습니다: {error}",
    collectionsNotSavedRecordsApart:
      "컬렉션을 저장할 수 없습니다: {error}. 이미 캡처를 따라 옮겨 간 즐겨찾기, 태그, 메모를 컬렉션과 다시 묶을 수 없습니다.",
    metadataNotSaved: "즐겨찾기, 태그, 메모, 프로젝트 모양을 저장할 수 없습니다: {error}",
    metadataNotSaving:
      "지금 Glimbra Pro에서 즐겨찾기, 태그, 메모, 프로젝트 모양을 저장할 수 없습니다: {error}. 최근 변경 내용은 Glimbra Pro가 열려 있는 동안에만 유지되며, Glimbra Pro가 계속 저장을 시도합니다.",
    metadataPartLeftOut:
      "Glimbra Pro에서 즐겨찾기, 태그, 메모, 프로젝트 모양의 일부를 읽을 수 없어 해당 부분을 제외했습니다. 손실된 것은 없습니다. Glimbra Pro는 파일을 덮어쓰기 전에 이름에 “corrupt”가 들어간 사본을 같은 폴더에 보관합니다.",
    collectionsPartLeftOut:
      "Glimbra Pro에서 컬렉션의 일부를 읽을 수 없어 해당 부분을 제외했습니다. 손실된 것은 없습니다. Glimbra Pro는 파일을 덮어쓰기 전에 이름에 “corrupt”가 들어간 사본을 같은 폴더에 보관합니다.",
    rulesPartLeftOut:
      "Glimbra Pro에서 규칙의 일부를 읽을 수 없어 해당 부분을 제외했습니다. 손실된 것은 없습니다. Glimbra Pro는 파일을 덮어쓰기 전에 이름에 “corrupt”가 들어간 사본을 같은 폴더에 보관합니다.",
    metadataSetAside:
      "Glimbra Pro에서 즐겨찾기, 태그, 메모, 프로젝트 모양을 읽을 수 없어 이 항목들 없이 작동하고 있습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    collectionsSetAside:
      "Glimbra Pro에서 컬렉션을 읽을 수 없어 컬렉션 없이 작동하고 있습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    rulesSetAside:
      "Glimbra Pro에서 규칙을 읽을 수 없어 규칙 없이 작동하고 있습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    metadataTooLarge:
      "Glimbra Pro에서 즐겨찾기, 태그, 메모, 프로젝트 모양을 저장하는 파일이 너무 커서 읽을 수 없으므로 이 항목들 없이 작동하고 있습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    collectionsTooLarge:
      "Glimbra Pro에서 컬렉션을 저장하는 파일이 너무 커서 읽을 수 없으므로 컬렉션 없이 작동하고 있습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    rulesTooLarge:
      "Glimbra Pro에서 규칙을 저장하는 파일이 너무 커서 읽을 수 없으므로 규칙 없이 작동하고 있습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    settingsSetAside:
      "Glimbra Pro에서 설정을 읽을 수 없어 기본 설정으로 시작했습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    settingsTooLarge:
      "Glimbra Pro에서 설정을 저장하는 파일이 너무 커서 읽을 수 없으므로 기본 설정으로 시작했습니다. 손실된 것은 없습니다. 파일은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    moveJournalSetAside:
      "Glimbra Pro에서 마지막으로 종료될 때 진행 중이던 이동 기록을 읽을 수 없습니다. 따라서 그때 이동한 캡처가 두 번 표시되거나 즐겨찾기, 태그, 메모 없이 표시될 수 있습니다. 기록은 이름에 “corrupt”가 붙은 채 원래 위치에 보관되어 있습니다.",
    moveJournalUnfinished:
      "Glimbra Pro에서 마지막으로 종료될 때 진행 중이던 이동을 마칠 수 없습니다. 따라서 그때 이동한 캡처가 즐겨찾기, 태그, 메모 없이 표시될 수 있습니다. 다음에 시작할 때 다시 시도합니다.",
    projectMissing: "“{name}” 프로젝트를 더 이상 찾을 수 없습니다.",
    projectMissingById:
      "해당 프로젝트를 더 이상 찾을 수 없습니다. Glimbra Pro 외부에서 이름이 바뀌었거나 제거되었을 수 있습니다.",
    projectCreatedCaptureMissing:
      "“{project}” 프로젝트를 만들었지만 캡처를 더 이상 찾을 수 없습니다. Glimbra Pro 외부에서 이동되었거나 삭제되었을 수 있습니다.",
    projectCreatedMoveFailed: "“{project}” 프로젝트를 만들었지만 “{name}” 항목을 그 안으로 이동할 수 없습니다: {error}",
    projectKeptMoveFailedOne:
      "“{project}” 프로젝트를 유지했습니다. 캡처 1개를 Glimbra 폴더로 이동했지만 “{file}” 파일은 이동할 수 없습니다: {error}",
    projectKeptMoveFailedMany:
      "“{project}” 프로젝트를 유지했습니다. 캡처 {count}개를 Glimbra 폴더로 이동했지만 “{file}” 파일은 이동할 수 없습니다: {error}",
    projectKeptRecycleFailedOne:
      "“{project}” 프로젝트를 유지했습니다. 캡처 1개를 휴지통으로 이동했지만 “{file}” 파일은 이동할 수 없습니다: {error}",
    projectKeptRecycleFailedMany:
      "“{project}” 프로젝트를 유지했습니다. 캡처 {count}개를 휴지통으로 이동했지만 “{file}” 파일은 이동할 수 없습니다: {error}",
    projectFolderNotRecycled: "캡처는 처리했지만 “{project}” 프로젝트를 휴지통으로 이동할 수 없습니다: {error}",
    updatesNotSetUp: "이 빌드에는 업데이트가 설정되어 있지 않습니다.",
    updateCheckFailed: "Glimbra Pro에서 업데이트를 확인할 수 없습니다. 나중에 다시 시도하세요.",
    updateBusy: "Glimbra Pro가 아직 파일을 처리하는 중입니다. 잠시 후 다시 시도하세요.",
    updateFailed: "업데이트를 설치할 수 없습니다. 나중에 다시 시도하세요.",
  },
  store: {
    // Every WHAT ends in a final consonant, so the object particle is always 을.
    frame: (what, why) =>
      `${why} 지금 Glimbra Pro에서 ${what}을 읽을 수 없습니다. 손실된 것은 없으며 덮어쓰지도 않습니다. Glimbra Pro가 계속 다시 시도하며, 파일을 읽을 수 있게 되는 즉시 변경 내용을 다시 저장할 수 있습니다.`,
    what: {
      settings: "설정",
      metadata: "즐겨찾기, 태그, 메모, 프로젝트 모양",
      collections: "컬렉션",
      rules: "규칙",
    },
    why: {
      locked:
        "Glimbra Pro가 데이터를 보관하는 파일을 다른 앱(주로 바이러스 백신이나 백업 소프트웨어)이 사용하고 있어서",
      denied: "시스템에서 Glimbra Pro가 데이터를 보관하는 파일을 열도록 허용하지 않아서",
      other: "시스템에서 Glimbra Pro가 데이터를 보관하는 파일을 열 수 없어서",
    },
  },
  leftInPlace: {
    clause: (n) => `“{project}” 폴더에는 Glimbra에서 관리하지 않는 ${n}({files})도 있어서 폴더를 그대로 두었습니다.`,
    oneFile: "파일 1개",
    manyFiles: "파일 {fileCount}개",
    lead: {
      keptOne: "캡처 1개를 Glimbra 폴더로 이동했습니다.",
      keptMany: "캡처 {captureCount}개를 Glimbra 폴더로 이동했습니다.",
      recycledOne: "캡처 1개를 휴지통으로 이동했습니다.",
      recycledMany: "캡처 {captureCount}개를 휴지통으로 이동했습니다.",
    },
    join: (lead, clause) => `${lead} ${clause}`,
  },
};
