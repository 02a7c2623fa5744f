// Short announcements spoken through the live region.
import { defineCatalog } from "../../catalog";

export const announceCatalog = defineCatalog(
  {
    "shell.announce.noDuplicates": "No duplicates found",
    "shell.announce.duplicatesFound": {
      one: "{count} set of identical copies found",
      other: "{count} sets of identical copies found",
    },
    "shell.announce.recycled": {
      one: "{count} capture moved to the Trash",
      other: "{count} captures moved to the Trash",
    },
  },
  {
    es: {
      "shell.announce.noDuplicates": "No se encontraron duplicados",
      "shell.announce.duplicatesFound": {
        one: "Se encontró {count} grupo de copias idénticas",
        other: "Se encontraron {count} grupos de copias idénticas",
      },
      "shell.announce.recycled": {
        one: "{count} captura movida a la Papelera",
        other: "{count} capturas movidas a la Papelera",
      },
    },
    "zh-CN": {
      "shell.announce.noDuplicates": "未发现重复项",
      "shell.announce.duplicatesFound": { other: "发现 {count} 组完全相同的副本" },
      "shell.announce.recycled": { other: "已将 {count} 张截图移到回收站" },
    },
    ko: {
      "shell.announce.noDuplicates": "중복 항목이 없습니다",
      "shell.announce.duplicatesFound": { other: "동일한 사본 {count}세트를 찾았습니다" },
      "shell.announce.recycled": { other: "캡처 {count}개를 휴지통으로 이동했습니다" },
    },
    ja: {
      "shell.announce.noDuplicates": "重複は見つかりませんでした",
      "shell.announce.duplicatesFound": { other: "同一コピーのセットが {count} 件見つかりました" },
      "shell.announce.recycled": { other: "{count} 件のキャプチャをごみ箱に移動しました" },
    },
    de: {
      "shell.announce.noDuplicates": "Keine Duplikate gefunden",
      "shell.announce.duplicatesFound": {
        one: "{count} Gruppe identischer Kopien gefunden",
        other: "{count} Gruppen identischer Kopien gefunden",
      },
      "shell.announce.recycled": {
        one: "{count} Aufnahme in den Papierkorb verschoben",
        other: "{count} Aufnahmen in den Papierkorb verschoben",
      },
    },
    fr: {
      "shell.announce.noDuplicates": "Aucun doublon trouvé",
      "shell.announce.duplicatesFound": {
        one: "{count} groupe de copies identiques trouvé",
        other: "{count} groupes de copies identiques trouvés",
      },
      "shell.announce.recycled": {
        one: "{count} capture placée dans la Corbeille",
        other: "{count} captures placées dans la Corbeille",
      },
    },
    "pt-BR": {
      "shell.announce.noDuplicates": "Nenhuma duplicata encontrada",
      "shell.announce.duplicatesFound": {
        one: "{count} conjunto de cópias idênticas encontrado",
        other: "{count} conjuntos de cópias idênticas encontrados",
      },
      "shell.announce.recycled": {
        one: "{count} captura movida para a Lixeira",
        other: "{count} capturas movidas para a Lixeira",
      },
    },
    it: {
      "shell.announce.noDuplicates": "Nessun duplicato trovato",
      "shell.announce.duplicatesFound": {
        one: "Trovato {count} gruppo di copie identiche",
        other: "Trovati {count} gruppi di copie identiche",
      },
      "shell.announce.recycled": {
        one: "{count} cattura spostata nel Cestino",
        other: "{count} catture spostate nel Cestino",
      },
    },
  },
);
