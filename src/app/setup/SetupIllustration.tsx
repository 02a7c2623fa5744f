// The folder set-up's picture: a file manager window showing a Glimbra folder with project folders inside, and a card
// saying what the program makes of them.
import {
  ArrowLeftIcon,
  ArrowRightIcon,
  ArrowUpIcon,
  CaretRightIcon,
  DesktopIcon,
  DownloadSimpleIcon,
  FileTextIcon,
  FolderSimpleIcon,
  HouseIcon,
  ImageIcon,
  MagnifyingGlassIcon,
  PlusIcon,
  XIcon,
  type Icon,
} from "@phosphor-icons/react";
import { LandscapePhoto } from "../artwork/SampleShots";
import { useI18n } from "../i18n";
import { useSession, userFolderNames, type UserFolder } from "../session";

/** The sample project folders: four saved from websites and one of the user's own. */
const SAMPLE_FOLDERS: readonly { name: string | null; items: number }[] = [
  { name: "northwind.design", items: 28 },
  { name: "fieldnotes.blog", items: 16 },
  { name: "lumenpress.news", items: 32 },
  { name: "tinyshop.store", items: 24 },
  { name: null, items: 24 },
];

/** The file manager's places: home, then the user's folders by their names here, with Glimbra inside Downloads. */
const NAV_ROWS: readonly { icon: Icon; place: "home" | UserFolder | null; selected?: boolean; indent?: boolean }[] = [
  { icon: HouseIcon, place: "home" },
  { icon: DesktopIcon, place: "desktop" },
  { icon: DownloadSimpleIcon, place: "downloads" },
  { icon: FolderSimpleIcon, place: null, selected: true, indent: true },
  { icon: FileTextIcon, place: "documents" },
  { icon: ImageIcon, place: "pictures" },
];

function FolderGlyph({ size }: { size: number }) {
  return <FolderSimpleIcon className="explorer__folder-glyph" size={size} weight="fill" />;
}

export function ExplorerIllustration() {
  const { t, tn } = useI18n();
  const folders = userFolderNames(useSession().systemFolderNames);
  const placeName = (place: "home" | UserFolder) => (place === "home" ? t("onboarding.explorer.home") : folders[place]);
  const names = SAMPLE_FOLDERS.map((folder) => folder.name ?? t("onboarding.explorer.research"));
  return (
    <div
      className="explorer"
      role="img"
      aria-label={t("onboarding.explorer.label", { folders: names.join(t("onboarding.explorer.separator")) })}
    >
      <div className="explorer__titlebar" aria-hidden="true">
        <span className="explorer__tab">
          <FolderGlyph size={13} />
          <span>Glimbra</span>
          <XIcon size={10} />
        </span>
        <PlusIcon className="explorer__new-tab" size={11} />
        <span className="explorer__controls">
          <span className="explorer__control is-minimise" />
          <span className="explorer__control is-maximise" />
          <span className="explorer__control is-close" />
        </span>
      </div>
      <div className="explorer__toolbar" aria-hidden="true">
        <ArrowLeftIcon size={12} />
        <ArrowRightIcon size={12} className="is-dimmed" />
        <ArrowUpIcon size={12} />
        <span className="explorer__address">
          <CaretRightIcon size={9} />
          <span>{folders.downloads}</span>
          <CaretRightIcon size={9} />
          <strong>Glimbra</strong>
        </span>
        <span className="explorer__search">
          <MagnifyingGlassIcon size={10} />
          <span>{t("onboarding.explorer.search")}</span>
        </span>
        <span className="explorer__example">{t("onboarding.explorer.example")}</span>
      </div>
      <div className="explorer__body" aria-hidden="true">
        <ul className="explorer__nav">
          {NAV_ROWS.map(({ icon: RowIcon, place, selected, indent }) => (
            <li key={place ?? "glimbra"} className={`${selected ? "is-selected" : ""}${indent ? " is-indented" : ""}`}>
              {place ? <RowIcon size={12} /> : <FolderGlyph size={12} />}
              <span>{place ? placeName(place) : "Glimbra"}</span>
            </li>
          ))}
        </ul>
        <ul className="explorer__folders">
          {SAMPLE_FOLDERS.map((folder, index) => (
            <li key={index}>
              <FolderGlyph size={40} />
              <span className="explorer__folder-name">{names[index]}</span>
              <span className="explorer__folder-items">{tn("onboarding.explorer.items", folder.items)}</span>
            </li>
          ))}
        </ul>
      </div>
    </div>
  );
}

/** Two copies of a small landscape photo, one behind the other. */
function PhotoStack() {
  return (
    <div className="photo-stack" aria-hidden="true">
      <span className="photo-stack__photo is-behind">
        <LandscapePhoto />
      </span>
      <span className="photo-stack__photo">
        <LandscapePhoto />
      </span>
    </div>
  );
}

export function SetupIllustration() {
  const { t } = useI18n();
  return (
    <div className="setup-illustration">
      <ExplorerIllustration />
      <div className="organised-card">
        <PhotoStack />
        <div>
          <p className="organised-card__title">{t("onboarding.setup.organisedTitle")}</p>
          <p className="organised-card__text">{t("onboarding.setup.organisedText")}</p>
        </div>
      </div>
    </div>
  );
}
