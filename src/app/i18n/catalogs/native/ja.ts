// Japanese texts of the back end's messages.
import type { NativeTextKey } from "./en";
import type { NativeLanguage } from "./language";

export const ja: NativeLanguage<NativeTextKey> = {
  texts: {
    folderMissing: "フォルダーが見つかりません。移動、名前の変更、または削除された可能性があります。",
    folderNotAFolder: "これはフォルダーではなくファイルです。フォルダーを選択してください。",
    folderUnreadable: "Glimbra Pro にはそのフォルダーを読み取る権限がありません。",
    screenshotsOverlapping:
      "このフォルダーは Glimbra フォルダーと重なっている（一方がもう一方の中にある）ため、スクリーンショットが二重に数えられてしまいます。Glimbra フォルダーの外にあるフォルダーにスクリーンショットを接続し直してください。",
    foldersOverlap:
      "キャプチャが二重に数えられないよう、Glimbra フォルダーとスクリーンショットフォルダーは、一方がもう一方の中に入らない別々のフォルダーにする必要があります。別のフォルダーを選択してください。",
    noGlimbraFolder: "Glimbra フォルダーが選択されていません。",
    chooseGlimbraFolderFirst: "先に Glimbra フォルダーを選択してください。",
    libraryNotOpen: "ライブラリが開かれていません。",
    libraryIndexing: "ライブラリはまだインデックスを作成中です。",
    actionNeeded: "対応が必要です",
    somethingWentWrong: "問題が発生しました",
    ruleLibraryUnreadable:
      "Glimbra Pro がライブラリを最後まで読み込めなかったため、このルールに一致するキャプチャの数がわかりません。ライブラリの読み込みが終わってから、もう一度お試しください。",
    ruleScreenshotsUnreadable:
      "Glimbra Pro が現在スクリーンショットフォルダーを読み取れないため、このルールに一致するスクリーンショットの数がわかりません。スクリーンショットフォルダーを接続し直してから、もう一度お試しください。",
    ruleNameEmpty: "ルールに名前を付けてください。",
    ruleNameTooLong: "ルールの名前をもっと短くしてください（255 文字以内）。",
    ruleNotSaved: "ルールを保存できませんでした。",
    ruleNeedsCollection: "このルールのコレクションを選択するか、別の操作を選択してください。",
    ruleIncomplete: "保存する前にルールを完成させてください。",
    rulesNotSaved: "ルールを保存できませんでした：{error}",
    ruleOnlineOnly:
      "「{name}」はオンライン専用のため、Glimbra Pro は「{project}」に移動するためのダウンロードを行いませんでした。このコンピューターで利用できるようになったら移動されます。",
    ruleMoveFailed: "「{name}」を「{project}」に移動できませんでした：{error}",
    screenshotsNotConnected: "スクリーンショットが接続されていません。",
    screenshotsSyncSlow: "スクリーンショットの同期に予想以上に時間がかかっています。バックグラウンドで続行します。",
    notACapture: "キャプチャではありません。",
    captureMissing: "そのキャプチャが見つかりません。Glimbra Pro の外で移動または削除された可能性があります。",
    capturesMissing: "それらのキャプチャが見つかりません。",
    itemMissing: "「{name}」が見つかりません。Glimbra Pro の外で移動または削除された可能性があります。",
    dragOnlineOnly:
      "「{name}」はオンライン専用のため、Glimbra Pro はドラッグするためのダウンロードを行いませんでした。先にこのコンピューターで利用できるようにしてください。",
    keeperGone: "残すことにしたコピーが Glimbra フォルダーにないため、ごみ箱には何も移動しませんでした。",
    nothingOpened: "「{name}」を開けるアプリケーションがありませんでした。",
    nothingShowed: "「{name}」をフォルダー内で表示できるアプリケーションがありませんでした。",
    webAddressesOnly: "開けるのは Web アドレスだけです。",
    moveFailed: "「{name}」を移動できませんでした：{error}",
    renameFailed: "「{name}」の名前を変更できませんでした：{error}",
    itemFailure: "「{name}」：{reason}",
    capturesNotInFolderOne: "Glimbra フォルダーにもうないキャプチャ 1 件",
    capturesNotInFolderMany: "Glimbra フォルダーにもうないキャプチャ {count} 件",
    nameEmpty: "名前を入力してください。",
    nameForbidden: '次の文字を含まない名前を入力してください：\\ / : * ? " < > |',
    nameLeadingDot: "「.」で始まらない名前を入力してください。",
    nameTooLong: "その名前はシステムでは長すぎます。短い名前を選んでください。",
    nameReserved: "「{name}」は予約されている名前です。別の名前を選んでください。",
    nameExists: "その場所には「{name}」という名前の項目が既にあります。",
    notMoved: "Glimbra Pro は元のファイルを削除できなかったため（{reason}）、元の場所に残し、何も移動しませんでした",
    bothCopies:
      "「{folder}」にコピーを作成しましたが、元のファイルを削除することもコピーを取り消すこともできなかったため、現在は両方のコピーが存在します。両方がある間、Glimbra Pro はこれ以上コピーしません。続けるにはどちらかを削除してください。",
    copyToOtherDriveFailed: "別のドライブにコピーできませんでした（{reason}）",
    reasonOpenElsewhere: "別のアプリで開かれています",
    reasonDenied: "システムによってアクセスが拒否されました",
    reasonLeftInPlace: "システムが元の場所に残しました",
    reasonCopyIncomplete: "別のドライブへのコピーが不完全でした",
    reasonGone: "見つからなくなりました",
    reasonNotMoved: "移動されませんでした",
    reasonRecycleNotStarted: "システムがファイルのごみ箱への移動を開始できませんでした",
    reasonRecycleUnexpected: "ごみ箱への移動が予期せず失敗しました",
    reasonNoRecycleBin:
      "ここではごみ箱に移動できないため（ネットワークドライブ、またはごみ箱のないドライブ）、Glimbra Pro は削除しませんでした",
    reasonNoTrashInMemory:
      "ここではごみ箱に移動できないため（メモリ上のドライブで、ごみ箱がありません）、Glimbra Pro は削除しませんでした",
    reasonNoTrashOnSubvolume:
      "ここではごみ箱に移動できないため（ドライブのサブボリュームで、専用のごみ箱がありません）、Glimbra Pro は削除しませんでした",
    reasonNoTrashOnBindMount:
      "ここではごみ箱に移動できないため（別の場所からマウントされたフォルダーで、専用のごみ箱がありません）、Glimbra Pro は削除しませんでした",
    reasonTrashFolderUnusable:
      "ごみ箱を使用できないため（フォルダーが見つからないか、Glimbra Pro に書き込みの権限がありません）、Glimbra Pro は削除しませんでした",
    reasonNoLongerACopy: "残すことにしたコピーと一致しなくなったため、Glimbra Pro は残しました",
    reasonRecycleCancelled: "ごみ箱への移動がキャンセルされました",
    reasonSystemError: "システムがエラーを報告しました：{error}",
    reasonCollectionGone: "このルールがキャプチャを追加するコレクションはもう存在しません",
    reasonProjectGone: "プロジェクト「{project}」が見つからなくなりました",
    collectionNameEmpty: "コレクションの名前を入力してください。",
    collectionNameTooLong: "コレクションの名前をもっと短くしてください（255 文字以内）。",
    tagTooLong: "タグをもっと短くしてください（255 文字以内）。",
    notesTooLong: "メモを短くしてください。メモに入力できるのは 64 KB までです。",
    sourceAddressTooLong: "入手元のアドレスをもっと短くしてください（8 KB 以内）。",
    collectionMissing: "そのコレクションはもう存在しません。",
    collectionExists: "「{name}」という名前のコレクションは既にあります。",
    collectionsNotSaved: "コレクションを保存できませんでした：{error}",
    collectionsNotSavedRecordsApart:
      "コレクションを保存できませんでした：{error}。すでにキャプチャに付いて移ったお気に入り、タグ、メモを、コレクションのもとに戻せませんでした。",
    metadataNotSaved: "お気に入り、タグ、メモ、プロジェクトの外観を保存できませんでした：{error}",
    metadataNotSaving:
      "Glimbra Pro は現在、お気に入り、タグ、メモ、プロジェクトの外観を保存できません：{error}。最新の変更は Glimbra Pro を開いている間だけ保持されます。Glimbra Pro は保存を再試行し続けます。",
    metadataPartLeftOut:
      "Glimbra Pro はお気に入り、タグ、メモ、プロジェクトの外観の一部を読み取れなかったため、その部分を除外しました。何も失われていません。Glimbra Pro はファイルを上書きする前に、名前に「corrupt」を含むコピーを同じフォルダーに保存します。",
    collectionsPartLeftOut:
      "Glimbra Pro はコレクションの一部を読み取れなかったため、その部分を除外しました。何も失われていません。Glimbra Pro はファイルを上書きする前に、名前に「corrupt」を含むコピーを同じフォルダーに保存します。",
    rulesPartLeftOut:
      "Glimbra Pro はルールの一部を読み取れなかったため、その部分を除外しました。何も失われていません。Glimbra Pro はファイルを上書きする前に、名前に「corrupt」を含むコピーを同じフォルダーに保存します。",
    metadataSetAside:
      "Glimbra Pro はお気に入り、タグ、メモ、プロジェクトの外観を読み取れなかったため、それらなしで動作しています。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    collectionsSetAside:
      "Glimbra Pro はコレクションを読み取れなかったため、コレクションなしで動作しています。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    rulesSetAside:
      "Glimbra Pro はルールを読み取れなかったため、ルールなしで動作しています。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    metadataTooLarge:
      "Glimbra Pro は、お気に入り、タグ、メモ、プロジェクトの外観を保存しているファイルが大きすぎるため読み取れず、それらなしで動作しています。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    collectionsTooLarge:
      "Glimbra Pro は、コレクションを保存しているファイルが大きすぎるため読み取れず、コレクションなしで動作しています。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    rulesTooLarge:
      "Glimbra Pro は、ルールを保存しているファイルが大きすぎるため読み取れず、ルールなしで動作しています。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    settingsSetAside:
      "Glimbra Pro は設定を読み取れなかったため、既定の設定で起動しました。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    settingsTooLarge:
      "Glimbra Pro は、設定を保存しているファイルが大きすぎるため読み取れず、既定の設定で起動しました。何も失われていません。ファイルは名前に「corrupt」を含めて元の場所に残してあります。",
    moveJournalSetAside:
      "Glimbra Pro は前回の終了時に実行中だった移動の記録を読み取れませんでした。そのため、そのとき移動したキャプチャが重複して表示されたり、お気に入り、タグ、メモなしで表示されたりすることがあります。記録は名前に「corrupt」を含めて元の場所に残してあります。",
    moveJournalUnfinished:
      "Glimbra Pro は前回の終了時に実行中だった移動を完了できませんでした。そのため、そのとき移動したキャプチャがお気に入り、タグ、メモなしで表示されることがあります。次回の起動時にもう一度試します。",
    projectMissing: "プロジェクト「{name}」が見つかりません。",
    projectMissingById:
      "そのプロジェクトが見つかりません。Glimbra Pro の外で名前が変更されたか、削除された可能性があります。",
    projectCreatedCaptureMissing:
      "「{project}」を作成しましたが、キャプチャが見つかりません。Glimbra Pro の外で移動または削除された可能性があります。",
    projectCreatedMoveFailed: "「{project}」を作成しましたが、「{name}」をそこに移動できませんでした：{error}",
    projectKeptMoveFailedOne:
      "「{project}」は残しました。キャプチャ 1 件を Glimbra フォルダーに移動しましたが、「{file}」を移動できませんでした：{error}",
    projectKeptMoveFailedMany:
      "「{project}」は残しました。キャプチャ {count} 件を Glimbra フォルダーに移動しましたが、「{file}」を移動できませんでした：{error}",
    projectKeptRecycleFailedOne:
      "「{project}」は残しました。キャプチャ 1 件をごみ箱に移動しましたが、「{file}」は移動できませんでした：{error}",
    projectKeptRecycleFailedMany:
      "「{project}」は残しました。キャプチャ {count} 件をごみ箱に移動しましたが、「{file}」は移動できませんでした：{error}",
    projectFolderNotRecycled: "キャプチャは処理しましたが、「{project}」をごみ箱に移動できませんでした：{error}",
    updatesNotSetUp: "このビルドでは更新が設定されていません。",
    updateCheckFailed: "Glimbra Pro は更新を確認できませんでした。後でもう一度お試しください。",
    updateBusy: "Glimbra Pro はまだファイルを処理しています。しばらくしてからもう一度お試しください。",
    updateFailed: "更新をインストールできませんでした。後でもう一度お試しください。",
  },
  store: {
    frame: (what, why) =>
      `${why}ため、Glimbra Pro は現在${what}を読み取れません。何も失われておらず、上書きされることもありません。Glimbra Pro は再試行を続けており、ファイルを読み取れるようになり次第、変更を再び保存できます。`,
    what: {
      settings: "設定",
      metadata: "お気に入り、タグ、メモ、プロジェクトの外観",
      collections: "コレクション",
      rules: "ルール",
    },
    why: {
      locked:
        "Glimbra Pro がデータを保存しているファイルを別のアプリ（多くの場合ウイルス対策ソフトやバックアップソフト）が使用している",
      denied: "Glimbra Pro がデータを保存しているファイルを開くことをシステムが許可していない",
      other: "Glimbra Pro がデータを保存しているファイルをシステムが開けなかった",
    },
  },
  leftInPlace: {
    clause: (n) =>
      `「{project}」には Glimbra が管理していない${n}（{files}）も含まれているため、フォルダーはそのまま残しました。`,
    oneFile: "ファイル 1 件",
    manyFiles: "ファイル {fileCount} 件",
    lead: {
      keptOne: "キャプチャ 1 件を Glimbra フォルダーに移動しました。",
      keptMany: "キャプチャ {captureCount} 件を Glimbra フォルダーに移動しました。",
      recycledOne: "キャプチャ 1 件をごみ箱に移動しました。",
      recycledMany: "キャプチャ {captureCount} 件をごみ箱に移動しました。",
    },
    join: (lead, clause) => `${lead}${clause}`,
  },
};
