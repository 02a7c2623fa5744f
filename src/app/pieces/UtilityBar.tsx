// The row above the middle column: the sidebar toggle, the shared search field and the inspector toggle.
import { SidebarSimpleIcon, XCircleIcon } from "@phosphor-icons/react";
import { useNavigation, useSearchText } from "../frame";
import { useI18n } from "../i18n";

export function UtilityBar() {
  const { t } = useI18n();
  const searchText = useSearchText();
  const { setSearchText, searchFieldRef, isSidebarShown, toggleSidebar, isInspectorShown, toggleInspector } =
    useNavigation();
  const sidebarHelp = t(isSidebarShown ? "shell.utility.hideSidebar" : "shell.utility.showSidebar");
  const inspectorHelp = t(isInspectorShown ? "shell.utility.hideInspector" : "shell.utility.showInspector");
  return (
    <div className="utility-bar">
      <div className="utility-leading">
        <button
          type="button"
          className="icon-button"
          title={sidebarHelp}
          aria-label={sidebarHelp}
          aria-pressed={isSidebarShown}
          onClick={toggleSidebar}
        >
          <SidebarSimpleIcon size={18} aria-hidden="true" />
        </button>
      </div>
      <div className="utility-search">
        <input
          ref={searchFieldRef}
          type="search"
          className="search-field"
          data-search-field=""
          value={searchText}
          placeholder={t("shell.utility.searchPlaceholder")}
          aria-label={t("shell.utility.searchLabel")}
          spellCheck={false}
          autoComplete="off"
          onChange={(event) => setSearchText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Escape") {
              event.preventDefault();
              setSearchText("");
            }
          }}
        />
        {searchText !== "" && (
          <button
            type="button"
            className="search-clear"
            title={t("shell.utility.clearSearch")}
            aria-label={t("shell.utility.clearSearch")}
            onClick={() => setSearchText("")}
          >
            <XCircleIcon size={16} weight="fill" aria-hidden="true" />
          </button>
        )}
      </div>
      <div className="utility-actions">
        <button
          type="button"
          className={isInspectorShown ? "icon-button is-active" : "icon-button"}
          title={inspectorHelp}
          aria-label={inspectorHelp}
          aria-pressed={isInspectorShown}
          onClick={toggleInspector}
        >
          <SidebarSimpleIcon className="is-mirrored" size={18} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}
