// The label that follows the pointer while captures are dragged.
import { defineCatalog } from "../../catalog";

export const dragCatalog = defineCatalog(
  {
    "content.drag.count": { one: "{count} capture", other: "{count} captures" },
    "content.drag.already": "Already in “{name}”",
    "content.drag.move": { one: "Move {count} capture to “{name}”", other: "Move {count} captures to “{name}”" },
    "content.drag.add": { one: "Add {count} capture to “{name}”", other: "Add {count} captures to “{name}”" },
  },
  {
    es: {
      "content.drag.count": { one: "{count} captura", other: "{count} capturas" },
      "content.drag.already": "Ya está en «{name}»",
      "content.drag.move": { one: "Mover {count} captura a «{name}»", other: "Mover {count} capturas a «{name}»" },
      "content.drag.add": { one: "Añadir {count} captura a «{name}»", other: "Añadir {count} capturas a «{name}»" },
    },
    "zh-CN": {
      "content.drag.count": { other: "{count} 张截图" },
      "content.drag.already": "已在“{name}”中",
      "content.drag.move": { other: "将 {count} 张截图移到“{name}”" },
      "content.drag.add": { other: "将 {count} 张截图添加到“{name}”" },
    },
    ko: {
      "content.drag.count": { other: "캡처 {count}개" },
      "content.drag.already": "이미 “{name}”에 있음",
      "content.drag.move": { other: "캡처 {count}개를 “{name}”(으)로 이동" },
      "content.drag.add": { other: "캡처 {count}개를 “{name}”에 추가" },
    },
    ja: {
      "content.drag.count": { other: "{count} 件のキャプチャ" },
      "content.drag.already": "すでに「{name}」にあります",
      "content.drag.move": { other: "{count} 件のキャプチャを「{name}」に移動" },
      "content.drag.add": { other: "{count} 件のキャプチャを「{name}」に追加" },
    },
    de: {
      "content.drag.count": { one: "{count} Aufnahme", other: "{count} Aufnahmen" },
      "content.drag.already": "Bereits in „{name}“",
      "content.drag.move": {
        one: "{count} Aufnahme nach „{name}“ verschieben",
        other: "{count} Aufnahmen nach „{name}“ verschieben",
      },
      "content.drag.add": {
        one: "{count} Aufnahme zu „{name}“ hinzufügen",
        other: "{count} Aufnahmen zu „{name}“ hinzufügen",
      },
    },
    fr: {
      "content.drag.count": { one: "{count} capture", other: "{count} captures" },
      "content.drag.already": "Déjà dans «\u202F{name}\u202F»",
      "content.drag.move": {
        one: "Déplacer {count} capture vers «\u202F{name}\u202F»",
        other: "Déplacer {count} captures vers «\u202F{name}\u202F»",
      },
      "content.drag.add": {
        one: "Ajouter {count} capture à «\u202F{name}\u202F»",
        other: "Ajouter {count} captures à «\u202F{name}\u202F»",
      },
    },
    "pt-BR": {
      "content.drag.count": { one: "{count} captura", other: "{count} capturas" },
      "content.drag.already": "Já está em “{name}”",
      "content.drag.move": {
        one: "Mover {count} captura para “{name}”",
        other: "Mover {count} capturas para “{name}”",
      },
      "content.drag.add": {
        one: "Adicionar {count} captura a “{name}”",
        other: "Adicionar {count} capturas a “{name}”",
      },
    },
    it: {
      "content.drag.count": { one: "{count} cattura", other: "{count} catture" },
      "content.drag.already": "Già in «{name}»",
      "content.drag.move": { one: "Sposta {count} cattura in «{name}»", other: "Sposta {count} catture in «{name}»" },
      "content.drag.add": { one: "Aggiungi {count} cattura a «{name}»", other: "Aggiungi {count} catture a «{name}»" },
    },
  },
);
