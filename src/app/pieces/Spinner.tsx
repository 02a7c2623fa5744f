// The page's busy mark: a small ring that turns (and stands still with reduced motion).
export function Spinner({ size = 14 }: { size?: number }) {
  return <span className="spinner" style={{ width: size, height: size }} aria-hidden="true" />;
}
