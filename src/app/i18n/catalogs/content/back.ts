// The back link of a detail view's header.
import { defineCatalog } from "../../catalog";

export const backCatalog = defineCatalog(
  {
    "content.back.help": "Back to {name} (Alt+Left)",
    "content.back.allProjects": "All Projects",
    "content.back.allCollections": "All Collections",
    "content.back.sources": "Sources",
  },
  {
    es: {
      "content.back.help": "Volver a {name} (Alt+Flecha izquierda)",
      "content.back.allProjects": "Todos los proyectos",
      "content.back.allCollections": "Todas las colecciones",
      "content.back.sources": "Orígenes",
    },
    "zh-CN": {
      "content.back.help": "返回“{name}”(Alt+向左键)",
      "content.back.allProjects": "所有项目",
      "content.back.allCollections": "所有合集",
      "content.back.sources": "来源",
    },
    ko: {
      "content.back.help": "{name}(으)로 돌아가기(Alt+왼쪽 화살표)",
      "content.back.allProjects": "모든 프로젝트",
      "content.back.allCollections": "모든 컬렉션",
      "content.back.sources": "출처",
    },
    ja: {
      "content.back.help": "{name} に戻る (Alt+←)",
      "content.back.allProjects": "すべてのプロジェクト",
      "content.back.allCollections": "すべてのコレクション",
      "content.back.sources": "入手元",
    },
    de: {
      "content.back.help": "Zurück zu {name} (Alt+Pfeil links)",
      "content.back.allProjects": "Alle Projekte",
      "content.back.allCollections": "Alle Sammlungen",
      "content.back.sources": "Quellen",
    },
    fr: {
      "content.back.help": "Revenir à {name} (Alt+Gauche)",
      "content.back.allProjects": "Tous les projets",
      "content.back.allCollections": "Toutes les collections",
      "content.back.sources": "Sources",
    },
    "pt-BR": {
      "content.back.help": "Voltar para {name} (Alt+Seta para a esquerda)",
      "content.back.allProjects": "Todos os projetos",
      "content.back.allCollections": "Todas as coleções",
      "content.back.sources": "Origens",
    },
    it: {
      "content.back.help": "Torna a {name} (Alt+Freccia sinistra)",
      "content.back.allProjects": "Tutti i progetti",
      "content.back.allCollections": "Tutte le raccolte",
      "content.back.sources": "Fonti",
    },
  },
);
