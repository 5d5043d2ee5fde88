// The press area of a card or row that opens what it shows: a real button
// laid over the card beneath its other controls, so the card holds no
// control inside another and each is its own stop for Tab.
export function CardOpen({ label, onOpen }: { label: string; onOpen: () => void }) {
  return <button type="button" className="card-open" aria-label={label} onClick={onOpen} />;
}
