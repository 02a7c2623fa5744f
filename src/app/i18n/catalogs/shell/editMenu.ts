// The editing entries of the window's own menu for text fields (right-click in a field), worded as the desktop's.
import { defineCatalog } from "../../catalog";

export const editMenuCatalog = defineCatalog(
  {
    "shell.editMenu.cut": "Cut",
    "shell.editMenu.copy": "Copy",
    "shell.editMenu.paste": "Paste",
    "shell.editMenu.pasteAsPlainText": "Paste as Plain Text",
    "shell.editMenu.selectAll": "Select All",
    "shell.editMenu.insertEmoji": "Insert Emoji",
  },
  {
    es: {
      "shell.editMenu.cut": "Cortar",
      "shell.editMenu.copy": "Copiar",
      "shell.editMenu.paste": "Pegar",
      "shell.editMenu.pasteAsPlainText": "Pegar como texto sin formato",
      "shell.editMenu.selectAll": "Seleccionar todo",
      "shell.editMenu.insertEmoji": "Insertar emoji",
    },
    "zh-CN": {
      "shell.editMenu.cut": "剪切",
      "shell.editMenu.copy": "复制",
      "shell.editMenu.paste": "粘贴",
      "shell.editMenu.pasteAsPlainText": "粘贴为纯文本",
      "shell.editMenu.selectAll": "全选",
      "shell.editMenu.insertEmoji": "插入表情符号",
    },
    ko: {
      "shell.editMenu.cut": "잘라내기",
      "shell.editMenu.copy": "복사",
      "shell.editMenu.paste": "붙여넣기",
      "shell.editMenu.pasteAsPlainText": "일반 텍스트로 붙여넣기",
      "shell.editMenu.selectAll": "모두 선택",
      "shell.editMenu.insertEmoji": "이모지 넣기",
    },
    ja: {
      "shell.editMenu.cut": "切り取り",
      "shell.editMenu.copy": "コピー",
      "shell.editMenu.paste": "貼り付け",
      "shell.editMenu.pasteAsPlainText": "テキストのみ貼り付け",
      "shell.editMenu.selectAll": "すべて選択",
      "shell.editMenu.insertEmoji": "絵文字を挿入",
    },
    de: {
      "shell.editMenu.cut": "Ausschneiden",
      "shell.editMenu.copy": "Kopieren",
      "shell.editMenu.paste": "Einfügen",
      "shell.editMenu.pasteAsPlainText": "Als reinen Text einfügen",
      "shell.editMenu.selectAll": "Alles auswählen",
      "shell.editMenu.insertEmoji": "Emoji einfügen",
    },
    fr: {
      "shell.editMenu.cut": "Couper",
      "shell.editMenu.copy": "Copier",
      "shell.editMenu.paste": "Coller",
      "shell.editMenu.pasteAsPlainText": "Coller en texte brut",
      "shell.editMenu.selectAll": "Tout sélectionner",
      "shell.editMenu.insertEmoji": "Insérer un émoji",
    },
    "pt-BR": {
      "shell.editMenu.cut": "Recortar",
      "shell.editMenu.copy": "Copiar",
      "shell.editMenu.paste": "Colar",
      "shell.editMenu.pasteAsPlainText": "Colar como texto simples",
      "shell.editMenu.selectAll": "Selecionar tudo",
      "shell.editMenu.insertEmoji": "Inserir emoji",
    },
    it: {
      "shell.editMenu.cut": "Taglia",
      "shell.editMenu.copy": "Copia",
      "shell.editMenu.paste": "Incolla",
      "shell.editMenu.pasteAsPlainText": "Incolla come testo semplice",
      "shell.editMenu.selectAll": "Seleziona tutto",
      "shell.editMenu.insertEmoji": "Inserisci emoji",
    },
  },
);
