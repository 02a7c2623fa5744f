// Favourites and source groups as menus, cards and lists name them.
import { defineCatalog } from "../../catalog";

export const organiseCatalog = defineCatalog(
  {
    "containers.favorites.add": "Add to Favorites",
    "containers.favorites.remove": "Remove from Favorites",
    "containers.favorites.addMany": {
      one: "Add {count} Capture to Favorites",
      other: "Add {count} Captures to Favorites",
    },
    "containers.favorites.removeMany": {
      one: "Remove {count} Capture from Favorites",
      other: "Remove {count} Captures from Favorites",
    },
    "containers.sources.screenshots": "Screenshots",
    "containers.sources.unknown": "Unknown source",
    "containers.sources.screenshotsSubtitle": "Screenshots found in your connected Screenshots folder.",
    "containers.sources.unknownSubtitle": "Captures with nothing recorded about where they came from.",
    "containers.sources.websiteSubtitle": "Captures from {host}.",
  },
  {
    es: {
      "containers.favorites.add": "Añadir a Favoritos",
      "containers.favorites.remove": "Quitar de Favoritos",
      "containers.favorites.addMany": {
        one: "Añadir {count} captura a Favoritos",
        other: "Añadir {count} capturas a Favoritos",
      },
      "containers.favorites.removeMany": {
        one: "Quitar {count} captura de Favoritos",
        other: "Quitar {count} capturas de Favoritos",
      },
      "containers.sources.screenshots": "Capturas de pantalla",
      "containers.sources.unknown": "Origen desconocido",
      "containers.sources.screenshotsSubtitle": "Capturas de pantalla de tu carpeta Capturas de pantalla conectada.",
      "containers.sources.unknownSubtitle": "Capturas sin ningún dato sobre su procedencia.",
      "containers.sources.websiteSubtitle": "Capturas de {host}.",
    },
    "zh-CN": {
      "containers.favorites.add": "添加到收藏",
      "containers.favorites.remove": "从收藏中移除",
      "containers.favorites.addMany": { other: "将 {count} 张截图添加到收藏" },
      "containers.favorites.removeMany": { other: "从收藏中移除 {count} 张截图" },
      "containers.sources.screenshots": "屏幕截图",
      "containers.sources.unknown": "来源未知",
      "containers.sources.screenshotsSubtitle": "在你已连接的屏幕截图文件夹中找到的截图。",
      "containers.sources.unknownSubtitle": "没有记录来源的截图。",
      "containers.sources.websiteSubtitle": "来自 {host} 的截图。",
    },
    ko: {
      "containers.favorites.add": "즐겨찾기에 추가",
      "containers.favorites.remove": "즐겨찾기에서 제거",
      "containers.favorites.addMany": { other: "캡처 {count}개를 즐겨찾기에 추가" },
      "containers.favorites.removeMany": { other: "캡처 {count}개를 즐겨찾기에서 제거" },
      "containers.sources.screenshots": "스크린샷",
      "containers.sources.unknown": "알 수 없는 출처",
      "containers.sources.screenshotsSubtitle": "연결된 스크린샷 폴더에서 찾은 스크린샷입니다.",
      "containers.sources.unknownSubtitle": "어디에서 왔는지 기록되지 않은 캡처입니다.",
      "containers.sources.websiteSubtitle": "{host}에서 가져온 캡처입니다.",
    },
    ja: {
      "containers.favorites.add": "お気に入りに追加",
      "containers.favorites.remove": "お気に入りから削除",
      "containers.favorites.addMany": { other: "{count} 件のキャプチャをお気に入りに追加" },
      "containers.favorites.removeMany": { other: "{count} 件のキャプチャをお気に入りから削除" },
      "containers.sources.screenshots": "スクリーンショット",
      "containers.sources.unknown": "入手元不明",
      "containers.sources.screenshotsSubtitle": "接続したスクリーンショットフォルダーで見つかったスクリーンショット。",
      "containers.sources.unknownSubtitle": "入手元が記録されていないキャプチャ。",
      "containers.sources.websiteSubtitle": "{host} からのキャプチャ。",
    },
    de: {
      "containers.favorites.add": "Zu Favoriten hinzufügen",
      "containers.favorites.remove": "Aus Favoriten entfernen",
      "containers.favorites.addMany": {
        one: "{count} Aufnahme zu Favoriten hinzufügen",
        other: "{count} Aufnahmen zu Favoriten hinzufügen",
      },
      "containers.favorites.removeMany": {
        one: "{count} Aufnahme aus Favoriten entfernen",
        other: "{count} Aufnahmen aus Favoriten entfernen",
      },
      "containers.sources.screenshots": "Screenshots",
      "containers.sources.unknown": "Unbekannte Quelle",
      "containers.sources.screenshotsSubtitle": "Screenshots aus Ihrem verbundenen Screenshots-Ordner.",
      "containers.sources.unknownSubtitle": "Aufnahmen, zu deren Herkunft nichts erfasst ist.",
      "containers.sources.websiteSubtitle": "Aufnahmen von {host}.",
    },
    fr: {
      "containers.favorites.add": "Ajouter aux favoris",
      "containers.favorites.remove": "Retirer des favoris",
      "containers.favorites.addMany": {
        one: "Ajouter {count} capture aux favoris",
        other: "Ajouter {count} captures aux favoris",
      },
      "containers.favorites.removeMany": {
        one: "Retirer {count} capture des favoris",
        other: "Retirer {count} captures des favoris",
      },
      "containers.sources.screenshots": "Captures d’écran",
      "containers.sources.unknown": "Source inconnue",
      "containers.sources.screenshotsSubtitle":
        "Captures d’écran trouvées dans votre dossier Captures d’écran connecté.",
      "containers.sources.unknownSubtitle": "Captures dont la provenance n’a pas été enregistrée.",
      "containers.sources.websiteSubtitle": "Captures provenant de {host}.",
    },
    "pt-BR": {
      "containers.favorites.add": "Adicionar aos Favoritos",
      "containers.favorites.remove": "Remover dos Favoritos",
      "containers.favorites.addMany": {
        one: "Adicionar {count} captura aos Favoritos",
        other: "Adicionar {count} capturas aos Favoritos",
      },
      "containers.favorites.removeMany": {
        one: "Remover {count} captura dos Favoritos",
        other: "Remover {count} capturas dos Favoritos",
      },
      "containers.sources.screenshots": "Capturas de tela",
      "containers.sources.unknown": "Origem desconhecida",
      "containers.sources.screenshotsSubtitle": "Capturas de tela encontradas na sua pasta Capturas de tela conectada.",
      "containers.sources.unknownSubtitle": "Capturas sem nenhum registro de onde vieram.",
      "containers.sources.websiteSubtitle": "Capturas de {host}.",
    },
    it: {
      "containers.favorites.add": "Aggiungi ai Preferiti",
      "containers.favorites.remove": "Rimuovi dai Preferiti",
      "containers.favorites.addMany": {
        one: "Aggiungi {count} cattura ai Preferiti",
        other: "Aggiungi {count} catture ai Preferiti",
      },
      "containers.favorites.removeMany": {
        one: "Rimuovi {count} cattura dai Preferiti",
        other: "Rimuovi {count} catture dai Preferiti",
      },
      "containers.sources.screenshots": "Screenshot",
      "containers.sources.unknown": "Fonte sconosciuta",
      "containers.sources.screenshotsSubtitle": "Screenshot trovati nella cartella Screenshot collegata.",
      "containers.sources.unknownSubtitle": "Catture senza alcuna informazione sulla loro provenienza.",
      "containers.sources.websiteSubtitle": "Catture da {host}.",
    },
  },
);
