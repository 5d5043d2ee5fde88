// The application's mark: a near-black rounded square with three gold
// four-pointed stars. Square at `size`, or filling its container.
export function LogoMark({ size }: { size?: number }) {
  const dims = size ? { width: size, height: size } : { width: "100%", height: "100%" };
  const star = (cx: number, cy: number, r: number) => {
    const w = r * 0.28;
    return `M${cx} ${cy - r} Q${cx + w} ${cy - w} ${cx + r} ${cy} Q${cx + w} ${cy + w} ${cx} ${cy + r} Q${cx - w} ${cy + w} ${cx - r} ${cy} Q${cx - w} ${cy - w} ${cx} ${cy - r}Z`;
  };
  return (
    <svg viewBox="0 0 32 32" {...dims} role="img" aria-label="LUMRA" className="logo-mark">
      <rect width="32" height="32" rx="7" fill="#0B0D10" />
      <g fill="var(--gold-500, #C98A00)">
        <path d={star(16, 11, 7)} />
        <path d={star(24.5, 19, 3)} />
        <path d={star(10, 22, 4.5)} />
      </g>
    </svg>
  );
}
