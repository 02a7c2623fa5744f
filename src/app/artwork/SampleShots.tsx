// Seven made-up web pages as a browser would capture them, drawn for the welcome story and the views' introductions,
// and a small landscape photo. They are pictures of pages, so their colours do not follow the theme.
import { memo, useId, type ComponentType, type ReactNode } from "react";

const W = 236;
const H = 138;

function Frame({ children, background }: { children: ReactNode; background: string }) {
  return (
    <svg className="sample-shot" viewBox={`0 0 ${W} ${H}`} preserveAspectRatio="xMidYMin slice" aria-hidden="true">
      <rect width={W} height={H} fill={background} />
      {children}
    </svg>
  );
}

/** Grey lines standing for text: `widths` are fractions of `width`. */
function Lines({
  x,
  y,
  width,
  widths,
  gap = 7,
  height = 3,
  color = "#c9cfcc",
}: {
  x: number;
  y: number;
  width: number;
  widths: readonly number[];
  gap?: number;
  height?: number;
  color?: string;
}) {
  return (
    <>
      {widths.map((fraction, index) => (
        <rect
          key={index}
          x={x}
          y={y + index * gap}
          width={width * fraction}
          height={height}
          rx={height / 2}
          fill={color}
        />
      ))}
    </>
  );
}

/** An id for an SVG reference, unique in the page (React's ids carry characters that references do not take). */
function useSvgId(): string {
  return `svg${useId().replace(/[^A-Za-z0-9_-]/g, "")}`;
}

function Landscape({
  x,
  y,
  width,
  height,
  sky = "#9ed4ec",
}: {
  x: number;
  y: number;
  width: number;
  height: number;
  sky?: string;
}) {
  const id = useSvgId();
  return (
    <g>
      <clipPath id={id}>
        <rect x={x} y={y} width={width} height={height} rx={3} />
      </clipPath>
      <g clipPath={`url(#${id})`}>
        <rect x={x} y={y} width={width} height={height} fill={sky} />
        <circle cx={x + width * 0.74} cy={y + height * 0.3} r={height * 0.12} fill="#fff4c2" />
        <path
          d={`M${x} ${y + height * 0.78} L${x + width * 0.28} ${y + height * 0.38} L${x + width * 0.5} ${y + height * 0.66} L${
            x + width * 0.68
          } ${y + height * 0.48} L${x + width} ${y + height * 0.8} V${y + height} H${x} Z`}
          fill="#5f8f7b"
        />
        <path
          d={`M${x} ${y + height * 0.86} Q${x + width * 0.45} ${y + height * 0.7} ${x + width} ${y + height * 0.9} V${
            y + height
          } H${x} Z`}
          fill="#3f6f5c"
        />
      </g>
    </g>
  );
}

/** A travel article with a large photo. */
function Article() {
  return (
    <Frame background="#fbfaf7">
      <rect width={W} height={14} fill="#ffffff" />
      <rect x={10} y={5} width={30} height={4} rx={2} fill="#1f3b34" />
      <Lines x={150} y={5.5} width={76} widths={[0.2]} color="#9aa5a1" />
      <rect x={178} y={5.5} width={14} height={3} rx={1.5} fill="#9aa5a1" />
      <rect x={198} y={5.5} width={14} height={3} rx={1.5} fill="#9aa5a1" />
      <Landscape x={10} y={20} width={136} height={82} />
      <rect x={156} y={22} width={70} height={6} rx={3} fill="#1f3b34" />
      <rect x={156} y={31} width={52} height={6} rx={3} fill="#1f3b34" />
      <Lines x={156} y={44} width={70} widths={[1, 0.92, 0.97, 0.6, 1, 0.85, 0.7]} />
      <rect x={156} y={92} width={34} height={10} rx={5} fill="#e07a4f" />
      <Lines x={10} y={110} width={216} widths={[1, 0.94, 0.72]} />
    </Frame>
  );
}

/** An analytics dashboard with a line chart and bars. */
function Dashboard() {
  const bars = [22, 34, 28, 40, 30, 46, 38];
  return (
    <Frame background="#f3f5f9">
      <rect width={44} height={H} fill="#1e2740" />
      <rect x={9} y={9} width={26} height={5} rx={2.5} fill="#7c8cff" />
      <Lines x={9} y={24} width={26} widths={[1, 0.8, 0.9, 0.7, 0.85]} gap={9} color="#46527a" />
      <rect x={52} y={9} width={60} height={6} rx={3} fill="#1e2740" />
      {[0, 1, 2].map((index) => (
        <g key={index}>
          <rect x={52 + index * 60} y={22} width={54} height={26} rx={4} fill="#ffffff" />
          <rect x={58 + index * 60} y={28} width={20} height={3} rx={1.5} fill="#b4bccc" />
          <rect
            x={58 + index * 60}
            y={36}
            width={30}
            height={6}
            rx={2}
            fill={["#4f5bd5", "#23a597", "#e0596f"][index]}
          />
        </g>
      ))}
      <rect x={52} y={54} width={114} height={76} rx={4} fill="#ffffff" />
      <path
        d="M60 116 L76 100 L92 106 L108 86 L124 92 L140 72 L158 78"
        fill="none"
        stroke="#4f5bd5"
        strokeWidth={2.2}
      />
      <path
        d="M60 122 L76 114 L92 118 L108 104 L124 110 L140 98 L158 102"
        fill="none"
        stroke="#23a597"
        strokeWidth={1.6}
      />
      <rect x={172} y={54} width={56} height={76} rx={4} fill="#ffffff" />
      {bars.map((height, index) => (
        <rect key={index} x={178 + index * 7} y={122 - height} width={4.5} height={height} rx={1.5} fill="#7c8cff" />
      ))}
    </Frame>
  );
}

/** A shop's product page. */
function Product() {
  return (
    <Frame background="#ffffff">
      <rect width={W} height={16} fill="#111417" />
      <rect x={10} y={6} width={26} height={4} rx={2} fill="#ffffff" />
      <rect x={196} y={5} width={30} height={6} rx={3} fill="#f4c542" />
      <rect x={10} y={24} width={112} height={104} rx={4} fill="#f1ece4" />
      <ellipse cx={66} cy={108} rx={42} ry={6} fill="#ddd4c6" />
      <path d="M30 96 Q34 70 58 68 Q70 58 86 66 L104 88 Q108 98 96 100 L36 102 Q28 101 30 96 Z" fill="#e4572e" />
      <path d="M36 100 L96 98" stroke="#ffffff" strokeWidth={3} />
      <rect x={132} y={26} width={80} height={6} rx={3} fill="#111417" />
      <Lines x={132} y={38} width={90} widths={[0.5]} color="#9aa5a1" />
      <rect x={132} y={48} width={38} height={8} rx={2} fill="#111417" />
      <Lines x={132} y={64} width={94} widths={[1, 0.9, 0.95, 0.5]} />
      {["#e4572e", "#2e86ab", "#f4c542", "#111417"].map((color, index) => (
        <circle key={color} cx={138 + index * 12} cy={100} r={4} fill={color} />
      ))}
      <rect x={132} y={112} width={94} height={14} rx={7} fill="#111417" />
    </Frame>
  );
}

/** A board of colours and pictures collected for a design. */
function Moodboard() {
  const tiles: [number, number, number, number, string][] = [
    [10, 10, 64, 56, "#e9c9b1"],
    [80, 10, 44, 36, "#2f4858"],
    [130, 10, 96, 36, "#86bbd8"],
    [80, 52, 70, 76, "#f6ae2d"],
    [10, 72, 64, 56, "#33658a"],
    [156, 52, 70, 34, "#f26419"],
    [156, 92, 70, 36, "#d7e3e8"],
  ];
  return (
    <Frame background="#faf8f5">
      {tiles.map(([x, y, width, height, color], index) => (
        <rect key={index} x={x} y={y} width={width} height={height} rx={4} fill={color} />
      ))}
      <circle cx={42} cy={38} r={14} fill="#c98f6a" />
      <path d="M86 118 Q104 78 118 98 Q128 84 144 118 Z" fill="#fbd38d" opacity={0.8} />
      <Lines x={164} y={104} width={54} widths={[0.9, 0.6]} color="#8a9ba3" />
    </Frame>
  );
}

/** A street map with a pinned place. */
function MapPage() {
  return (
    <Frame background="#e8efe6">
      <path d="M0 40 Q70 52 120 30 T236 46" fill="none" stroke="#ffffff" strokeWidth={7} />
      <path d="M40 0 Q56 70 30 138" fill="none" stroke="#ffffff" strokeWidth={5} />
      <path d="M150 0 L170 138" fill="none" stroke="#ffffff" strokeWidth={6} />
      <path d="M0 104 Q90 92 236 112" fill="none" stroke="#f7d794" strokeWidth={6} />
      <rect x={62} y={58} width={54} height={28} rx={4} fill="#cfe3c9" />
      <rect x={182} y={60} width={40} height={36} rx={4} fill="#cfe3c9" />
      <path d="M190 0 Q200 20 236 24 V0 Z" fill="#a7d3e8" />
      <path d="M134 78 C134 66 152 66 152 78 C152 88 143 96 143 96 C143 96 134 88 134 78 Z" fill="#e0453a" />
      <circle cx={143} cy={78} r={3.5} fill="#ffffff" />
      <rect x={8} y={8} width={92} height={18} rx={9} fill="#ffffff" />
      <Lines x={18} y={15.5} width={70} widths={[0.8]} color="#b9c2bf" />
    </Frame>
  );
}

/** A recipe with a photo of the dish. */
function Recipe() {
  return (
    <Frame background="#fffaf2">
      <rect x={10} y={10} width={110} height={118} rx={4} fill="#f3e3cf" />
      <circle cx={65} cy={69} r={40} fill="#ffffff" />
      <circle cx={65} cy={69} r={32} fill="#f5b041" />
      <circle cx={54} cy={60} r={7} fill="#7fb069" />
      <circle cx={74} cy={76} r={8} fill="#d9534f" />
      <circle cx={72} cy={56} r={5} fill="#7fb069" />
      <circle cx={56} cy={80} r={5} fill="#fff1d0" />
      <rect x={130} y={12} width={84} height={7} rx={3.5} fill="#5a3e2b" />
      <Lines x={130} y={26} width={70} widths={[0.6]} color="#c7a98b" />
      {[0, 1, 2, 3, 4].map((index) => (
        <g key={index}>
          <circle cx={133} cy={44 + index * 12} r={2.5} fill="#f5b041" />
          <Lines x={140} y={42.5 + index * 12} width={86} widths={[[0.8, 0.6, 0.9, 0.5, 0.7][index]]} />
        </g>
      ))}
      <rect x={130} y={110} width={52} height={14} rx={7} fill="#5a3e2b" />
    </Frame>
  );
}

/** A conversation in a web chat. */
function Chat() {
  const bubbles: [boolean, number, number][] = [
    [false, 30, 96],
    [true, 50, 74],
    [false, 70, 120],
    [true, 92, 88],
    [false, 112, 60],
  ];
  return (
    <Frame background="#eef1f6">
      <rect width={60} height={H} fill="#ffffff" />
      {[0, 1, 2, 3].map((index) => (
        <g key={index}>
          <circle cx={14} cy={16 + index * 22} r={7} fill={["#8e7cc3", "#f6b26b", "#6fa8dc", "#93c47d"][index]} />
          <Lines x={25} y={12 + index * 22} width={30} widths={[0.9, 0.6]} gap={6} />
        </g>
      ))}
      <rect x={60} width={176} height={18} fill="#ffffff" />
      <rect x={70} y={7} width={44} height={4} rx={2} fill="#33415c" />
      {bubbles.map(([mine, y, width], index) => (
        <rect
          key={index}
          x={mine ? 226 - width : 70}
          y={y}
          width={width}
          height={14}
          rx={7}
          fill={mine ? "#3d7df5" : "#ffffff"}
        />
      ))}
    </Frame>
  );
}

/** The seven sample captures; the welcome story uses two of them twice. */
export const SAMPLE_SHOTS: readonly ComponentType[] = [
  Article,
  Dashboard,
  Product,
  Moodboard,
  MapPage,
  Recipe,
  Chat,
].map((shot) => memo(shot));

/** A small landscape photo. */
export const LandscapePhoto = memo(function LandscapePhoto() {
  return (
    <svg className="landscape-photo" viewBox="0 0 120 80" aria-hidden="true">
      <Landscape x={0} y={0} width={120} height={80} sky="#a9d8ee" />
    </svg>
  );
});
