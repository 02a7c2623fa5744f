// The `format.` family: the words the formatters use.
import { defineCatalog } from "../catalog";

export const formatCatalog = defineCatalog(
  {
    "format.justNow": "just now",
    "format.zeroBytes": "Zero KB",
    "format.bytes": { one: "{count} byte", other: "{count} bytes" },
  },
  {
    es: {
      "format.justNow": "ahora mismo",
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
      "format.justNow": "数秒前",
      "format.zeroBytes": "0 KB",
      "format.bytes": { other: "{count} バイト" },
    },
    de: {
      "format.justNow": "gerade eben",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} Byte", other: "{count} Bytes" },
    },
    fr: {
      "format.justNow": "à l’instant",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} octet", other: "{count} octets" },
    },
    "pt-BR": {
      "format.justNow": "agora mesmo",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} byte", other: "{count} bytes" },
    },
    it: {
      "format.justNow": "proprio ora",
      "format.zeroBytes": "0 KB",
      "format.bytes": { one: "{count} byte", other: "{count} byte" },
    },
  },
);
