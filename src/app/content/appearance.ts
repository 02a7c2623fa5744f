// The icons and colours a project or collection can wear, by their stored names.
import {
  BookIcon,
  BookmarkSimpleIcon,
  BriefcaseIcon,
  BuildingsIcon,
  CameraIcon,
  CodeIcon,
  FolderIcon,
  GameControllerIcon,
  GlobeIcon,
  HeartIcon,
  HouseIcon,
  ImageIcon,
  LightbulbIcon,
  MusicNotesIcon,
  PaletteIcon,
  RocketIcon,
  ShoppingBagIcon,
  StarIcon,
  StorefrontIcon,
  type Icon,
  type IconProps,
} from "@phosphor-icons/react";
import { createElement } from "react";

const ICONS: Readonly<Record<string, Icon>> = {
  bookmark: BookmarkSimpleIcon,
  folder: FolderIcon,
  briefcase: BriefcaseIcon,
  house: HouseIcon,
  shoppingBag: ShoppingBagIcon,
  globe: GlobeIcon,
  palette: PaletteIcon,
  camera: CameraIcon,
  image: ImageIcon,
  code: CodeIcon,
  gameController: GameControllerIcon,
  heart: HeartIcon,
  star: StarIcon,
  lightbulb: LightbulbIcon,
  book: BookIcon,
  rocket: RocketIcon,
  music: MusicNotesIcon,
  storefront: StorefrontIcon,
  buildings: BuildingsIcon,
};

/** The icons' stored names, in the order the picker shows them. */
export const APPEARANCE_ICONS: readonly string[] = Object.keys(ICONS);
/** The colours' stored names, in the order the picker shows them. */
export const APPEARANCE_COLORS = ["teal", "blue", "purple", "pink", "orange", "yellow", "green", "grey"] as const;
const COLORS = new Set<string>(APPEARANCE_COLORS);

/** An unknown name (an older or hand-edited store) falls back to the folder. */
export function appearanceIcon(name: string | undefined, fallback: Icon = FolderIcon): Icon {
  return (name !== undefined && Object.hasOwn(ICONS, name) ? ICONS[name] : undefined) ?? fallback;
}

/** The colour as a style value; an unknown name is teal. */
export function appearanceColor(name: string | undefined): string {
  return `var(--container-${name !== undefined && COLORS.has(name) ? name : "teal"})`;
}

/** Draws a project's or collection's icon: the given one, else the one its stored name picks. The icons come from
 * the fixed table above, so no component is made while rendering. */
export function AppearanceIcon({ icon, name, ...props }: IconProps & { icon?: Icon; name?: string }) {
  return createElement(icon ?? appearanceIcon(name), props);
}
