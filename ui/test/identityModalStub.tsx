// Stands in for the identity modal where only its completion counts:
// vi.mock('../identity/IdentityModal', () => import('../test/identityModalStub')).

export function IdentityModal({ onComplete }: { onComplete: () => void }) {
  return (
    <div role="dialog" aria-label="identity">
      <button type="button" onClick={onComplete}>
        identity done
      </button>
    </div>
  );
}

export const shortKey = (hex: string) => hex;
