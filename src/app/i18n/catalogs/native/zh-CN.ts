// Simplified Chinese texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const zhCN: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "找不到该文件夹。它可能已被移动、重命名或删除。",
    folderNotAFolder: "这是文件，不是文件夹。请选择一个文件夹。",
    folderUnreadable: "Glimbra Pro 没有读取该文件夹的权限。",
    screenshotsOverlapping:
      "此文件夹与你的 Glimbra 文件夹重叠（一个位于另一个之中），因此其中的截图会被重复计算。请将“屏幕截图”重新连接到 Glimbra 文件夹之外的文件夹。",
    foldersOverlap:
      "Glimbra 文件夹和“屏幕截图”文件夹必须是两个独立的文件夹，互不包含，这样才不会重复计算截图。请选择其他文件夹。",
    noGlimbraFolder: "尚未选择 Glimbra 文件夹。",
    chooseGlimbraFolderFirst: "请先选择一个 Glimbra 文件夹。",
    libraryNotOpen: "资料库未打开。",
    libraryIndexing: "资料库仍在建立索引。",
    actionNeeded: "需要处理",
    somethingWentWrong: "出现问题",
    ruleLibraryUnreadable:
      "Glimbra Pro 未能读完你的资料库，因此无法判断有多少截图符合此规则。请在资料库加载完成后重试。",
    ruleScreenshotsUnreadable:
      "Glimbra Pro 目前无法读取你的“屏幕截图”文件夹，因此无法判断有多少截图符合此规则。请重新连接“屏幕截图”文件夹后重试。",
    ruleNameEmpty: "请为规则命名。",
    ruleNameTooLong: "请为规则使用更短的名称（最多 255 个字符）。",
    ruleNotSaved: "无法保存该规则。",
    ruleNeedsCollection: "请为此规则选择一个合集，或选择其他操作。",
    ruleIncomplete: "请先完成规则再保存。",
    rulesNotSaved: "无法保存你的规则：{error}",
    ruleOnlineOnly:
      "“{name}”仅在线可用，因此 Glimbra Pro 没有为了将它移动到“{project}”而下载它。它在这台电脑上可用后就会被移动。",
    ruleMoveFailed: "无法将“{name}”移动到“{project}”：{error}",
    screenshotsNotConnected: "未连接“屏幕截图”文件夹。",
    screenshotsSyncSlow: "“屏幕截图”同步所需的时间比预期长，将在后台继续进行。",
    notACapture: "这不是截图。",
    captureMissing: "找不到该截图。它可能已在 Glimbra Pro 之外被移动或删除。",
    capturesMissing: "找不到这些截图。",
    itemMissing: "找不到“{name}”。它可能已在 Glimbra Pro 之外被移动或删除。",
    dragOnlineOnly: "“{name}”仅在线可用，因此 Glimbra Pro 没有为了拖动而下载它。请先让它在这台电脑上可用。",
    keeperGone: "你选择保留的副本已不在 Glimbra 文件夹中，因此没有任何内容被移到回收站。",
    nothingOpened: "没有应用程序能够打开“{name}”。",
    nothingShowed: "没有应用程序能够在文件夹中显示“{name}”。",
    webAddressesOnly: "只能打开网址。",
    moveFailed: "无法移动“{name}”：{error}",
    renameFailed: "无法重命名“{name}”：{error}",
    itemFailure: "“{name}”：{reason}",
    capturesNotInFolderOne: "1 张截图已不在 Glimbra 文件夹中",
    capturesNotInFolderMany: "{count} 张截图已不在 Glimbra 文件夹中",
    nameEmpty: "请输入名称。",
    nameForbidden: '请输入不含以下字符的名称：\\ / : * ? " < > |',
    nameLeadingDot: "请输入不以“.”开头的名称。",
    nameTooLong: "该名称对系统来说太长。请选择一个较短的名称。",
    nameReserved: "“{name}”是保留名称。请另选一个名称。",
    nameExists: "该位置已存在名为“{name}”的项目。",
    notMoved: "Glimbra Pro 无法删除原文件（{reason}），因此它留在了原处，没有移动任何内容",
    bothCopies:
      "已在“{folder}”中创建副本，但无法删除原文件，也无法撤回副本，因此现在两个副本同时存在。在两者都存在期间，Glimbra Pro 不会再次复制它；请删除其中一个以继续。",
    copyToOtherDriveFailed: "无法将它复制到另一个驱动器（{reason}）",
    reasonOpenElsewhere: "它已在其他应用中打开",
    reasonDenied: "系统拒绝访问它",
    reasonLeftInPlace: "系统将它留在了原处",
    reasonCopyIncomplete: "另一个驱动器上的副本不完整",
    reasonGone: "已找不到它",
    reasonNotMoved: "它没有被移动",
    reasonRecycleNotStarted: "系统无法开始将文件移到回收站",
    reasonRecycleUnexpected: "移到回收站时意外失败",
    reasonNoRecycleBin: "它在此处无法移到回收站（网络驱动器，或没有回收站的驱动器），因此 Glimbra Pro 没有删除它",
    reasonNoTrashInMemory: "它在此处无法移到回收站（位于内存中的驱动器，没有回收站），因此 Glimbra Pro 没有删除它",
    reasonNoTrashOnSubvolume: "它在此处无法移到回收站（驱动器的子卷，没有自己的回收站），因此 Glimbra Pro 没有删除它",
    reasonNoTrashOnBindMount:
      "它在此处无法移到回收站（从其他位置挂载的文件夹，没有自己的回收站），因此 Glimbra Pro 没有删除它",
    reasonTrashFolderUnusable:
      "无法使用你的回收站（它的文件夹不存在，或 Glimbra Pro 无权写入），因此 Glimbra Pro 没有删除它",
    reasonNoLongerACopy: "它与你选择保留的副本已不再一致，因此 Glimbra Pro 保留了它",
    reasonRecycleCancelled: "移到回收站的操作已取消",
    reasonSystemError: "系统报告了错误：{error}",
    reasonCollectionGone: "此规则要添加截图的合集已不存在",
    reasonProjectGone: "已找不到项目“{project}”",
    collectionNameEmpty: "请输入合集名称。",
    collectionNameTooLong: "请为合集输入更短的名称（最多 255 个字符）。",
    tagTooLong: "请输入更短的标签（最多 255 个字符）。",
    notesTooLong: "请缩短备注：备注最多可容纳 64 KB 的文本。",
    sourceAddressTooLong: "请输入更短的来源地址（最多 8 KB）。",
    collectionMissing: "该合集已不存在。",
    collectionExists: "已存在名为“{name}”的合集。",
    collectionsNotSaved: "无法保存你的合集：{error}",
    collectionsNotSavedRecordsApart:
      "无法保存你的合集：{error}。已随截图移动的收藏、标签和备注无法重新与其合集放在一起。",
    metadataNotSaved: "无法保存你的收藏、标签、备注和项目外观：{error}",
    metadataNotSaving:
      "Glimbra Pro 目前无法保存你的收藏、标签、备注和项目外观：{error}。你最近的更改只会在 Glimbra Pro 保持打开时保留，Glimbra Pro 会继续尝试保存。",
    metadataPartLeftOut:
      "Glimbra Pro 无法读取你的收藏、标签、备注和项目外观中的一部分，因此已略过该部分。没有丢失任何内容：在覆盖该文件之前，Glimbra Pro 会在同一文件夹中保留一份名称中带有“corrupt”的副本。",
    collectionsPartLeftOut:
      "Glimbra Pro 无法读取你的合集中的一部分，因此已略过该部分。没有丢失任何内容：在覆盖该文件之前，Glimbra Pro 会在同一文件夹中保留一份名称中带有“corrupt”的副本。",
    rulesPartLeftOut:
      "Glimbra Pro 无法读取你的规则中的一部分，因此已略过该部分。没有丢失任何内容：在覆盖该文件之前，Glimbra Pro 会在同一文件夹中保留一份名称中带有“corrupt”的副本。",
    metadataSetAside:
      "Glimbra Pro 无法读取你的收藏、标签、备注和项目外观，因此目前在没有它们的情况下运行。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    collectionsSetAside:
      "Glimbra Pro 无法读取你的合集，因此目前在没有合集的情况下运行。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    rulesSetAside:
      "Glimbra Pro 无法读取你的规则，因此目前在没有规则的情况下运行。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    metadataTooLarge:
      "由于保存你的收藏、标签、备注和项目外观的文件过大，Glimbra Pro 无法读取它们，目前在没有它们的情况下运行。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    collectionsTooLarge:
      "由于保存你的合集的文件过大，Glimbra Pro 无法读取它们，目前在没有合集的情况下运行。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    rulesTooLarge:
      "由于保存你的规则的文件过大，Glimbra Pro 无法读取它们，目前在没有规则的情况下运行。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    settingsSetAside:
      "Glimbra Pro 无法读取你的设置，因此已使用默认设置启动。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    settingsTooLarge:
      "由于保存你的设置的文件过大，Glimbra Pro 无法读取它们，因此已使用默认设置启动。没有丢失任何内容：该文件仍保留在原处，名称中带有“corrupt”。",
    moveJournalSetAside:
      "Glimbra Pro 无法读取上次关闭时正在进行的移动记录，因此当时移动的截图可能会出现两次，或者缺少其收藏、标签和备注。该记录仍保留在原处，名称中带有“corrupt”。",
    moveJournalUnfinished:
      "Glimbra Pro 无法完成上次关闭时正在进行的移动，因此当时移动的截图可能会缺少其收藏、标签和备注。它会在下次启动时重试。",
    projectMissing: "已找不到项目“{name}”。",
    projectMissingById: "已找不到该项目。它可能已在 Glimbra Pro 之外被重命名或删除。",
    projectCreatedCaptureMissing: "已创建“{project}”，但找不到该截图。它可能已在 Glimbra Pro 之外被移动或删除。",
    projectCreatedMoveFailed: "已创建“{project}”，但无法将“{name}”移入其中：{error}",
    projectKeptMoveFailedOne: "已保留“{project}”。1 张截图已移到你的 Glimbra 文件夹，但无法移动“{file}”：{error}",
    projectKeptMoveFailedMany:
      "已保留“{project}”。{count} 张截图已移到你的 Glimbra 文件夹，但无法移动“{file}”：{error}",
    projectKeptRecycleFailedOne: "已保留“{project}”。1 张截图已移到回收站，但“{file}”未能移动：{error}",
    projectKeptRecycleFailedMany: "已保留“{project}”。{count} 张截图已移到回收站，但“{file}”未能移动：{error}",
    projectFolderNotRecycled: "截图已处理完毕，但无法将“{project}”移到回收站：{error}",
    updatesNotSetUp: "此版本未设置更新。",
    updateCheckFailed: "Glimbra Pro 无法检查更新。请稍后重试。",
    updateBusy: "Glimbra Pro 仍在处理你的文件。请稍后再试。",
    updateFailed: "无法安装更新。请稍后重试。",
  },
  store: {
    frame: (what, why) =>
      `由于${why}，Glimbra Pro 目前无法读取${what}。没有丢失任何内容，也不会覆盖任何内容。Glimbra Pro 会继续尝试，一旦能读取该文件，就可以再次保存更改。`,
    what: {
      settings: "你的设置",
      metadata: "你的收藏、标签、备注和项目外观",
      collections: "你的合集",
      rules: "你的规则",
    },
    why: {
      locked: "另一个应用正在使用 Glimbra Pro 存放这些数据的文件（通常是杀毒软件或备份软件）",
      denied: "系统不允许 Glimbra Pro 打开存放这些数据的文件",
      other: "系统无法打开 Glimbra Pro 存放这些数据的文件",
    },
  },
  leftInPlace: {
    clause: (n) => `“{project}”还包含 Glimbra 不管理的 ${n}（{files}），因此该文件夹被保留在原处。`,
    oneFile: "1 个文件",
    manyFiles: "{fileCount} 个文件",
    lead: {
      keptOne: "1 张截图已移到你的 Glimbra 文件夹。",
      keptMany: "{captureCount} 张截图已移到你的 Glimbra 文件夹。",
      recycledOne: "1 张截图已移到回收站。",
      recycledMany: "{captureCount} 张截图已移到回收站。",
    },
    join: (lead, clause) => `${lead}${clause}`,
  },
};
