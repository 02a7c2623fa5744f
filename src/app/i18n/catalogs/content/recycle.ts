// Sending captures to the Trash: the menu entry, the confirmation and what failed.
import { defineCatalog } from "../../catalog";

export const recycleCatalog = defineCatalog(
  {
    "content.recycle.action": "Move to Trash…",
    "content.recycle.actionMany": {
      one: "Move {count} Capture to Trash…",
      other: "Move {count} Captures to Trash…",
    },
    "content.recycle.confirmTitle": "Move “{name}” to the Trash?",
    "content.recycle.confirmTitleMany": {
      one: "Move {count} capture to the Trash?",
      other: "Move {count} captures to the Trash?",
    },
    "content.recycle.confirmMessage": {
      one: "The file will be moved to the Trash. You can restore it from there.",
      other: "The files will be moved to the Trash. You can restore them from there.",
    },
    "content.recycle.failedOne": "“{name}” could not be moved to the Trash: {reason}.",
    "content.recycle.failedReason": "it could not be moved",
    "content.recycle.failedAll": "No captures were moved to the Trash. {reasons}.",
    "content.recycle.failedSome": {
      one: "{count} capture was moved to the Trash, but {failed} could not be. {reasons}.",
      other: "{count} captures were moved to the Trash, but {failed} could not be. {reasons}.",
    },
  },
  {
    es: {
      "content.recycle.action": "Mover a la Papelera…",
      "content.recycle.actionMany": {
        one: "Mover {count} captura a la Papelera…",
        other: "Mover {count} capturas a la Papelera…",
      },
      "content.recycle.confirmTitle": "¿Mover «{name}» a la Papelera?",
      "content.recycle.confirmTitleMany": {
        one: "¿Mover {count} captura a la Papelera?",
        other: "¿Mover {count} capturas a la Papelera?",
      },
      "content.recycle.confirmMessage": {
        one: "El archivo se moverá a la Papelera. Podrás restaurarlo desde allí.",
        other: "Los archivos se moverán a la Papelera. Podrás restaurarlos desde allí.",
      },
      "content.recycle.failedOne": "No se pudo mover «{name}» a la Papelera: {reason}.",
      "content.recycle.failedReason": "no se pudo mover",
      "content.recycle.failedAll": "No se movió ninguna captura a la Papelera. {reasons}.",
      "content.recycle.failedSome": {
        one: "Se movió {count} captura a la Papelera, pero {failed} no se pudieron mover. {reasons}.",
        other: "Se movieron {count} capturas a la Papelera, pero {failed} no se pudieron mover. {reasons}.",
      },
    },
    "zh-CN": {
      "content.recycle.action": "移到回收站…",
      "content.recycle.actionMany": { other: "将 {count} 张截图移到回收站…" },
      "content.recycle.confirmTitle": "将“{name}”移到回收站？",
      "content.recycle.confirmTitleMany": { other: "将 {count} 张截图移到回收站？" },
      "content.recycle.confirmMessage": { other: "文件将被移到回收站，你可以从那里还原。" },
      "content.recycle.failedOne": "无法将“{name}”移到回收站：{reason}。",
      "content.recycle.failedReason": "无法移动该文件",
      "content.recycle.failedAll": "没有截图被移到回收站。{reasons}。",
      "content.recycle.failedSome": { other: "已将 {count} 张截图移到回收站，但有 {failed} 张无法移动。{reasons}。" },
    },
    ko: {
      "content.recycle.action": "휴지통으로 이동…",
      "content.recycle.actionMany": { other: "캡처 {count}개를 휴지통으로 이동…" },
      "content.recycle.confirmTitle": "“{name}”을(를) 휴지통으로 이동할까요?",
      "content.recycle.confirmTitleMany": { other: "캡처 {count}개를 휴지통으로 이동할까요?" },
      "content.recycle.confirmMessage": { other: "파일이 휴지통으로 이동됩니다. 휴지통에서 복원할 수 있습니다." },
      "content.recycle.failedOne": "“{name}”을(를) 휴지통으로 이동하지 못했습니다: {reason}.",
      "content.recycle.failedReason": "이동할 수 없습니다",
      "content.recycle.failedAll": "휴지통으로 이동한 캡처가 없습니다. {reasons}.",
      "content.recycle.failedSome": {
        other: "캡처 {count}개를 휴지통으로 이동했지만 {failed}개는 이동하지 못했습니다. {reasons}.",
      },
    },
    ja: {
      "content.recycle.action": "ごみ箱に移動…",
      "content.recycle.actionMany": { other: "{count} 件のキャプチャをごみ箱に移動…" },
      "content.recycle.confirmTitle": "「{name}」をごみ箱に移動しますか？",
      "content.recycle.confirmTitleMany": { other: "{count} 件のキャプチャをごみ箱に移動しますか？" },
      "content.recycle.confirmMessage": { other: "ファイルはごみ箱に移動されます。ごみ箱から元に戻せます。" },
      "content.recycle.failedOne": "「{name}」をごみ箱に移動できませんでした：{reason}。",
      "content.recycle.failedReason": "移動できませんでした",
      "content.recycle.failedAll": "ごみ箱に移動されたキャプチャはありません。{reasons}。",
      "content.recycle.failedSome": {
        other: "{count} 件のキャプチャをごみ箱に移動しましたが、{failed} 件は移動できませんでした。{reasons}。",
      },
    },
    de: {
      "content.recycle.action": "In den Papierkorb verschieben …",
      "content.recycle.actionMany": {
        one: "{count} Aufnahme in den Papierkorb verschieben …",
        other: "{count} Aufnahmen in den Papierkorb verschieben …",
      },
      "content.recycle.confirmTitle": "„{name}“ in den Papierkorb verschieben?",
      "content.recycle.confirmTitleMany": {
        one: "{count} Aufnahme in den Papierkorb verschieben?",
        other: "{count} Aufnahmen in den Papierkorb verschieben?",
      },
      "content.recycle.confirmMessage": {
        one: "Die Datei wird in den Papierkorb verschoben. Dort können Sie sie wiederherstellen.",
        other: "Die Dateien werden in den Papierkorb verschoben. Dort können Sie sie wiederherstellen.",
      },
      "content.recycle.failedOne": "„{name}“ konnte nicht in den Papierkorb verschoben werden: {reason}.",
      "content.recycle.failedReason": "Die Datei ließ sich nicht verschieben",
      "content.recycle.failedAll": "Es wurden keine Aufnahmen in den Papierkorb verschoben. {reasons}.",
      "content.recycle.failedSome": {
        one: "{count} Aufnahme wurde in den Papierkorb verschoben, {failed} jedoch nicht. {reasons}.",
        other: "{count} Aufnahmen wurden in den Papierkorb verschoben, {failed} jedoch nicht. {reasons}.",
      },
    },
    fr: {
      "content.recycle.action": "Placer dans la Corbeille…",
      "content.recycle.actionMany": {
        one: "Placer {count} capture dans la Corbeille…",
        other: "Placer {count} captures dans la Corbeille…",
      },
      "content.recycle.confirmTitle": "Placer «\u202F{name}\u202F» dans la Corbeille\u202F?",
      "content.recycle.confirmTitleMany": {
        one: "Placer {count} capture dans la Corbeille\u202F?",
        other: "Placer {count} captures dans la Corbeille\u202F?",
      },
      "content.recycle.confirmMessage": {
        one: "Le fichier sera placé dans la Corbeille. Vous pourrez l’y restaurer.",
        other: "Les fichiers seront placés dans la Corbeille. Vous pourrez les y restaurer.",
      },
      "content.recycle.failedOne": "Impossible de placer «\u202F{name}\u202F» dans la Corbeille\u00A0: {reason}.",
      "content.recycle.failedReason": "le fichier n’a pas pu être déplacé",
      "content.recycle.failedAll": "Aucune capture n’a été placée dans la Corbeille. {reasons}.",
      "content.recycle.failedSome": {
        one: "{count} capture a été placée dans la Corbeille, mais {failed} n’ont pas pu l’être. {reasons}.",
        other: "{count} captures ont été placées dans la Corbeille, mais {failed} n’ont pas pu l’être. {reasons}.",
      },
    },
    "pt-BR": {
      "content.recycle.action": "Mover para a Lixeira…",
      "content.recycle.actionMany": {
        one: "Mover {count} captura para a Lixeira…",
        other: "Mover {count} capturas para a Lixeira…",
      },
      "content.recycle.confirmTitle": "Mover “{name}” para a Lixeira?",
      "content.recycle.confirmTitleMany": {
        one: "Mover {count} captura para a Lixeira?",
        other: "Mover {count} capturas para a Lixeira?",
      },
      "content.recycle.confirmMessage": {
        one: "O arquivo será movido para a Lixeira. Você pode restaurá-lo de lá.",
        other: "Os arquivos serão movidos para a Lixeira. Você pode restaurá-los de lá.",
      },
      "content.recycle.failedOne": "Não foi possível mover “{name}” para a Lixeira: {reason}.",
      "content.recycle.failedReason": "não foi possível movê-lo",
      "content.recycle.failedAll": "Nenhuma captura foi movida para a Lixeira. {reasons}.",
      "content.recycle.failedSome": {
        one: "{count} captura foi movida para a Lixeira, mas {failed} não puderam ser. {reasons}.",
        other: "{count} capturas foram movidas para a Lixeira, mas {failed} não puderam ser. {reasons}.",
      },
    },
    it: {
      "content.recycle.action": "Sposta nel Cestino…",
      "content.recycle.actionMany": {
        one: "Sposta {count} cattura nel Cestino…",
        other: "Sposta {count} catture nel Cestino…",
      },
      "content.recycle.confirmTitle": "Spostare «{name}» nel Cestino?",
      "content.recycle.confirmTitleMany": {
        one: "Spostare {count} cattura nel Cestino?",
        other: "Spostare {count} catture nel Cestino?",
      },
      "content.recycle.confirmMessage": {
        one: "Il file verrà spostato nel Cestino. Potrai ripristinarlo da lì.",
        other: "I file verranno spostati nel Cestino. Potrai ripristinarli da lì.",
      },
      "content.recycle.failedOne": "Impossibile spostare «{name}» nel Cestino: {reason}.",
      "content.recycle.failedReason": "non è stato possibile spostarlo",
      "content.recycle.failedAll": "Nessuna cattura è stata spostata nel Cestino. {reasons}.",
      "content.recycle.failedSome": {
        one: "{count} cattura è stata spostata nel Cestino, ma {failed} non è stato possibile spostarle. {reasons}.",
        other:
          "{count} catture sono state spostate nel Cestino, ma {failed} non è stato possibile spostarle. {reasons}.",
      },
    },
  },
);
