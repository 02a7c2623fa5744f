// What saving a rule answers before it reaches the back end.
import { defineCatalog } from "../../catalog";

export const ruleSavingCatalog = defineCatalog(
  {
    "content.library.ruleNameMissing": "Please give the rule a name.",
    "content.library.rulesNeedApp": "Rules need the Glimbra Pro app.",
  },
  {
    es: {
      "content.library.ruleNameMissing": "Ponle un nombre a la regla.",
      "content.library.rulesNeedApp": "Las reglas necesitan la aplicación Glimbra Pro.",
    },
    "zh-CN": {
      "content.library.ruleNameMissing": "请为规则命名。",
      "content.library.rulesNeedApp": "规则需要使用 Glimbra Pro 应用。",
    },
    ko: {
      "content.library.ruleNameMissing": "규칙 이름을 입력하세요.",
      "content.library.rulesNeedApp": "규칙을 사용하려면 Glimbra Pro 앱이 필요합니다.",
    },
    ja: {
      "content.library.ruleNameMissing": "ルールに名前を付けてください。",
      "content.library.rulesNeedApp": "ルールを使うには Glimbra Pro アプリが必要です。",
    },
    de: {
      "content.library.ruleNameMissing": "Bitte geben Sie der Regel einen Namen.",
      "content.library.rulesNeedApp": "Für Regeln wird die App Glimbra Pro benötigt.",
    },
    fr: {
      "content.library.ruleNameMissing": "Donnez un nom à la règle.",
      "content.library.rulesNeedApp": "Les règles nécessitent l’application Glimbra Pro.",
    },
    "pt-BR": {
      "content.library.ruleNameMissing": "Dê um nome à regra.",
      "content.library.rulesNeedApp": "As regras precisam do aplicativo Glimbra Pro.",
    },
    it: {
      "content.library.ruleNameMissing": "Dai un nome alla regola.",
      "content.library.rulesNeedApp": "Le regole richiedono l’app Glimbra Pro.",
    },
  },
);
