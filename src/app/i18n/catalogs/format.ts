// The `format.` family: the words the formatters use.
import { defineCatalog } from "../catalog";

export const formatCatalog = defineCatalog(
  {
    "format.justNow": "Just now",
    "format.zeroBytes": "Zero KB",
    "format.bytes": { one: "{count} byte", other: "{count} bytes" },
  },
  {
    es: {
      "format.justNow": "Ahora mismo",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} byte", other: "{count} bytes" },
    },
    "zh-CN": {
      "format.justNow": "刚刚",
      "format.zeroBytes": "0 KB",
      "format.bytes": { other: "{count} 字节" },
    },
    ko: {
      "format.justNow": "방금",
      "format.zeroBytes": "0KB",
      "format.bytes": { other: "{count}바이트" },
    },
    ja: {
      "format.justNow": "たった今",
      "format.zeroBytes": "0 KB",
      "format.bytes": { other: "{count} バイト" },
    },
    de: {
      "format.justNow": "Gerade eben",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} Byte", other: "{count} Bytes" },
    },
    fr: {
      "format.justNow": "À l’instant",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} octet", other: "{count} octets" },
    },
    "pt-BR": {
      "format.justNow": "Agora mesmo",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} byte", other: "{count} bytes" },
    },
    it: {
      "format.justNow": "Proprio ora",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} byte", other: "{count} byte" },
    },
  },
);
