import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { memo, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../testing/fakeBridge";
import { LanguageRoot, useI18n } from "./LanguageRoot";
import { setChoice } from "./runtime";

let languages = ["en-US"];

beforeEach(() => {
  languages = ["en-US"];
  vi.spyOn(window.navigator, "languages", "get").mockImplementation(() => languages);
  setChoice("system");
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  setChoice("en");
});

function Title() {
  const { t, locale } = useI18n();
  return <h1 lang={locale}>{t("shell.nav.allCaptures")}</h1>;
}

describe("LanguageRoot", () => {
  it("renders the page again in the chosen language", () => {
    render(<LanguageRoot>{() => <Title />}</LanguageRoot>);
    expect(screen.getByRole("heading").textContent).toBe("All Captures");
    act(() => setChoice("de"));
    expect(screen.getByRole("heading").textContent).toBe("Alle Aufnahmen");
    expect(document.documentElement.lang).toBe("de");
  });

  it("gives the window its editing menu's words in the page's language, whatever the choice", async () => {
    const bridge = installFakeBridge();
    try {
      render(<LanguageRoot>{() => <Title />}</LanguageRoot>);
      act(() => setChoice("de"));
      act(() => setChoice("de"));
      await waitFor(() => expect(bridge.sent("plugin:window|set_edit_menu_labels")).toHaveLength(2));
      expect(bridge.sent("plugin:window|set_edit_menu_labels")).toEqual([
        {
          label: "main",
          labels: {
            cut: "Cut",
            copy: "Copy",
            paste: "Paste",
            pasteAsPlainText: "Paste as Plain Text",
            selectAll: "Select All",
            insertEmoji: "Insert Emoji",
          },
        },
        {
          label: "main",
          labels: {
            cut: "Ausschneiden",
            copy: "Kopieren",
            paste: "Einfügen",
            pasteAsPlainText: "Als reinen Text einfügen",
            selectAll: "Alles auswählen",
            insertEmoji: "Emoji einfügen",
          },
        },
      ]);
    } finally {
      bridge.uninstall();
    }
  });

  it("follows a change of the browser languages only while the choice is system", () => {
    render(<LanguageRoot>{() => <Title />}</LanguageRoot>);
    languages = ["ja-JP"];
    act(() => {
      window.dispatchEvent(new Event("languagechange"));
    });
    expect(screen.getByRole("heading").textContent).toBe("すべてのキャプチャ");

    act(() => setChoice("fr"));
    languages = ["ko-KR"];
    act(() => {
      window.dispatchEvent(new Event("languagechange"));
    });
    expect(screen.getByRole("heading").textContent).toBe("Toutes les captures");
  });

  it("keeps its value while neither the choice nor the language changes", () => {
    const seen = new Set<unknown>();
    const Consumer = memo(function Consumer() {
      seen.add(useI18n());
      return null;
    });
    let bump: () => void = () => {};
    function Host() {
      const [count, setCount] = useState(0);
      bump = () => setCount(count + 1);
      return <Consumer />;
    }
    render(<LanguageRoot>{() => <Host />}</LanguageRoot>);
    act(() => bump());
    act(() => setChoice("system"));
    expect(seen.size).toBe(1);
    act(() => setChoice("it"));
    expect(seen.size).toBe(2);
  });

  it("useI18n outside it throws", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Title />)).toThrow("useI18n must be used inside LanguageRoot");
  });
});
