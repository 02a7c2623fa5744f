// The `privacy.` family: the statistics notice, the usage question and the Privacy section of Settings.
import { defineCatalog } from "../catalog";

export const privacyCatalog = defineCatalog(
  {
    "privacy.notice":
      "Glimbra counts how its features are used, as anonymous daily totals with no ID. You can turn this off in Settings → Privacy.",
    "privacy.notice.open": "Privacy settings",
    "privacy.prompt.title": "Help make Glimbra better",
    "privacy.prompt.message":
      "Share how you use Glimbra to help us improve it. Your screenshots, files and personal content stay private.",
    "privacy.prompt.optional": "Optional. You can change this anytime.",
    "privacy.prompt.share": "Share statistics",
    "privacy.prompt.notNow": "Not now",
    "privacy.whatsShared": "What’s shared?",
    "privacy.settings.title": "Privacy",
    "privacy.settings.aggregate": "Anonymous usage totals",
    "privacy.settings.aggregateHelp":
      "Anonymous daily totals of how features are used. Never includes your screenshots, files or personal content.",
    "privacy.settings.usage": "Share usage statistics",
    "privacy.settings.usageHelp": "Share how you use Glimbra over time to help us improve it. Optional.",
  },
  {
    es: {
      "privacy.notice":
        "Glimbra cuenta cómo se usan sus funciones, en totales diarios anónimos y sin ningún identificador. Puedes desactivarlo en Configuración → Privacidad.",
      "privacy.notice.open": "Configuración de privacidad",
      "privacy.prompt.title": "Ayúdanos a mejorar Glimbra",
      "privacy.prompt.message":
        "Comparte cómo usas Glimbra para ayudarnos a mejorarlo. Tus capturas de pantalla, archivos y contenido personal siguen siendo privados.",
      "privacy.prompt.optional": "Es opcional. Puedes cambiarlo cuando quieras.",
      "privacy.prompt.share": "Compartir estadísticas",
      "privacy.prompt.notNow": "Ahora no",
      "privacy.whatsShared": "¿Qué se comparte?",
      "privacy.settings.title": "Privacidad",
      "privacy.settings.aggregate": "Totales de uso anónimos",
      "privacy.settings.aggregateHelp":
        "Totales diarios anónimos de cómo se usan las funciones. Nunca incluyen tus capturas de pantalla, archivos ni contenido personal.",
      "privacy.settings.usage": "Compartir estadísticas de uso",
      "privacy.settings.usageHelp": "Comparte cómo usas Glimbra con el tiempo para ayudarnos a mejorarlo. Opcional.",
    },
    "zh-CN": {
      "privacy.notice":
        "Glimbra 会以不含任何 ID 的匿名每日总数统计各项功能的使用情况。你可以在“设置 → 隐私”中关闭此功能。",
      "privacy.notice.open": "隐私设置",
      "privacy.prompt.title": "帮助改进 Glimbra",
      "privacy.prompt.message": "分享你使用 Glimbra 的方式，帮助我们改进它。你的屏幕截图、文件和个人内容始终保密。",
      "privacy.prompt.optional": "此项为可选，你可以随时更改。",
      "privacy.prompt.share": "分享统计信息",
      "privacy.prompt.notNow": "以后再说",
      "privacy.whatsShared": "会分享哪些内容？",
      "privacy.settings.title": "隐私",
      "privacy.settings.aggregate": "匿名使用总数",
      "privacy.settings.aggregateHelp": "功能使用情况的匿名每日总数，绝不包含你的屏幕截图、文件或个人内容。",
      "privacy.settings.usage": "分享使用统计信息",
      "privacy.settings.usageHelp": "长期分享你使用 Glimbra 的方式，帮助我们改进它。可选。",
    },
    ko: {
      "privacy.notice":
        "Glimbra는 기능 사용 현황을 ID 없이 익명의 일별 합계로 집계합니다. 설정 → 개인정보 보호에서 끌 수 있습니다.",
      "privacy.notice.open": "개인정보 보호 설정",
      "privacy.prompt.title": "Glimbra 개선에 참여하기",
      "privacy.prompt.message":
        "Glimbra 사용 방식을 공유해 개선에 도움을 주세요. 스크린샷, 파일, 개인 콘텐츠는 공개되지 않습니다.",
      "privacy.prompt.optional": "선택 사항이며 언제든지 변경할 수 있습니다.",
      "privacy.prompt.share": "통계 공유",
      "privacy.prompt.notNow": "나중에",
      "privacy.whatsShared": "무엇이 공유되나요?",
      "privacy.settings.title": "개인정보 보호",
      "privacy.settings.aggregate": "익명 사용 합계",
      "privacy.settings.aggregateHelp":
        "기능 사용 현황의 익명 일별 합계입니다. 스크린샷, 파일, 개인 콘텐츠는 절대 포함되지 않습니다.",
      "privacy.settings.usage": "사용 통계 공유",
      "privacy.settings.usageHelp": "시간에 따른 Glimbra 사용 방식을 공유해 개선에 도움을 줍니다. 선택 사항입니다.",
    },
    ja: {
      "privacy.notice":
        "Glimbra は、各機能の使われ方を ID を含まない匿名の日次合計として集計しています。設定 → プライバシーでオフにできます。",
      "privacy.notice.open": "プライバシー設定",
      "privacy.prompt.title": "Glimbra の改善にご協力ください",
      "privacy.prompt.message":
        "Glimbra の使い方を共有して、改善にご協力ください。スクリーンショット、ファイル、個人的なコンテンツは非公開のままです。",
      "privacy.prompt.optional": "任意です。いつでも変更できます。",
      "privacy.prompt.share": "統計を共有",
      "privacy.prompt.notNow": "今はしない",
      "privacy.whatsShared": "共有される内容",
      "privacy.settings.title": "プライバシー",
      "privacy.settings.aggregate": "匿名の利用合計",
      "privacy.settings.aggregateHelp":
        "機能の使われ方の匿名の日次合計です。スクリーンショット、ファイル、個人的なコンテンツが含まれることはありません。",
      "privacy.settings.usage": "利用統計を共有",
      "privacy.settings.usageHelp": "Glimbra の継続的な使い方を共有して、改善に役立てます。任意です。",
    },
    de: {
      "privacy.notice":
        "Glimbra zählt, wie seine Funktionen genutzt werden – als anonyme Tagessummen ohne Kennung. Sie können das unter Einstellungen → Datenschutz ausschalten.",
      "privacy.notice.open": "Datenschutzeinstellungen",
      "privacy.prompt.title": "Helfen Sie, Glimbra zu verbessern",
      "privacy.prompt.message":
        "Teilen Sie mit, wie Sie Glimbra nutzen, und helfen Sie uns so, es zu verbessern. Ihre Screenshots, Dateien und persönlichen Inhalte bleiben privat.",
      "privacy.prompt.optional": "Freiwillig. Sie können das jederzeit ändern.",
      "privacy.prompt.share": "Statistiken teilen",
      "privacy.prompt.notNow": "Jetzt nicht",
      "privacy.whatsShared": "Was wird geteilt?",
      "privacy.settings.title": "Datenschutz",
      "privacy.settings.aggregate": "Anonyme Nutzungssummen",
      "privacy.settings.aggregateHelp":
        "Anonyme Tagessummen dazu, wie Funktionen genutzt werden. Enthält nie Ihre Screenshots, Dateien oder persönlichen Inhalte.",
      "privacy.settings.usage": "Nutzungsstatistiken teilen",
      "privacy.settings.usageHelp":
        "Teilen Sie mit, wie Sie Glimbra über längere Zeit nutzen, damit wir es verbessern können. Freiwillig.",
    },
    fr: {
      "privacy.notice":
        "Glimbra compte l’utilisation de ses fonctionnalités sous forme de totaux quotidiens anonymes, sans identifiant. Vous pouvez désactiver ce comptage dans Paramètres → Confidentialité.",
      "privacy.notice.open": "Paramètres de confidentialité",
      "privacy.prompt.title": "Aidez-nous à améliorer Glimbra",
      "privacy.prompt.message":
        "Partagez la façon dont vous utilisez Glimbra pour nous aider à l’améliorer. Vos captures d’écran, vos fichiers et vos contenus personnels restent privés.",
      "privacy.prompt.optional": "Facultatif. Vous pouvez changer d’avis à tout moment.",
      "privacy.prompt.share": "Partager les statistiques",
      "privacy.prompt.notNow": "Pas maintenant",
      "privacy.whatsShared": "Qu’est-ce qui est partagé\u202F?",
      "privacy.settings.title": "Confidentialité",
      "privacy.settings.aggregate": "Totaux d’utilisation anonymes",
      "privacy.settings.aggregateHelp":
        "Totaux quotidiens anonymes de l’utilisation des fonctionnalités. N’inclut jamais vos captures d’écran, vos fichiers ni vos contenus personnels.",
      "privacy.settings.usage": "Partager les statistiques d’utilisation",
      "privacy.settings.usageHelp":
        "Partagez la façon dont vous utilisez Glimbra au fil du temps pour nous aider à l’améliorer. Facultatif.",
    },
    "pt-BR": {
      "privacy.notice":
        "O Glimbra conta como seus recursos são usados, em totais diários anônimos e sem nenhum ID. Você pode desativar isso em Configurações → Privacidade.",
      "privacy.notice.open": "Configurações de privacidade",
      "privacy.prompt.title": "Ajude a melhorar o Glimbra",
      "privacy.prompt.message":
        "Compartilhe como você usa o Glimbra para nos ajudar a melhorá-lo. Suas capturas de tela, arquivos e conteúdos pessoais continuam privados.",
      "privacy.prompt.optional": "Opcional. Você pode mudar isso quando quiser.",
      "privacy.prompt.share": "Compartilhar estatísticas",
      "privacy.prompt.notNow": "Agora não",
      "privacy.whatsShared": "O que é compartilhado?",
      "privacy.settings.title": "Privacidade",
      "privacy.settings.aggregate": "Totais de uso anônimos",
      "privacy.settings.aggregateHelp":
        "Totais diários anônimos de como os recursos são usados. Nunca incluem suas capturas de tela, arquivos ou conteúdos pessoais.",
      "privacy.settings.usage": "Compartilhar estatísticas de uso",
      "privacy.settings.usageHelp":
        "Compartilhe como você usa o Glimbra ao longo do tempo para nos ajudar a melhorá-lo. Opcional.",
    },
    it: {
      "privacy.notice":
        "Glimbra conta come vengono usate le sue funzioni, in totali giornalieri anonimi e senza alcun ID. Puoi disattivarlo in Impostazioni → Privacy.",
      "privacy.notice.open": "Impostazioni privacy",
      "privacy.prompt.title": "Aiutaci a migliorare Glimbra",
      "privacy.prompt.message":
        "Condividi come usi Glimbra per aiutarci a migliorarlo. I tuoi screenshot, i tuoi file e i tuoi contenuti personali restano privati.",
      "privacy.prompt.optional": "Facoltativo. Puoi cambiare idea in qualsiasi momento.",
      "privacy.prompt.share": "Condividi statistiche",
      "privacy.prompt.notNow": "Non ora",
      "privacy.whatsShared": "Cosa viene condiviso?",
      "privacy.settings.title": "Privacy",
      "privacy.settings.aggregate": "Totali di utilizzo anonimi",
      "privacy.settings.aggregateHelp":
        "Totali giornalieri anonimi di come vengono usate le funzioni. Non includono mai i tuoi screenshot, i tuoi file o i tuoi contenuti personali.",
      "privacy.settings.usage": "Condividi statistiche di utilizzo",
      "privacy.settings.usageHelp": "Condividi come usi Glimbra nel tempo per aiutarci a migliorarlo. Facoltativo.",
    },
  },
);
