import { openUrl } from "../ipc/shellApi";
import { CREDITS, PRODUCT_NAME, PROJECT_PAGE_URL } from "./buildInfo";

export function AboutDialog(props: { version: string; onClose(): void }) {
  const openProjectPage = () => {
    openUrl(PROJECT_PAGE_URL).catch((err) => console.error("[App] Failed to open the project page:", err));
  };
  return (
    <div className="fixed inset-0 z-[950] flex items-center justify-center bg-black/60" onClick={props.onClose}>
      <div
        role="dialog"
        aria-label={`About ${PRODUCT_NAME}`}
        className="card-neon w-[26rem] p-6"
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="text-glow text-2xl font-bold text-cyan-300">{PRODUCT_NAME}</h2>
        <div className="mt-1 text-sm text-gray-400">Version {props.version}</div>
        <p className="mt-4 text-sm">A free, community-run continuation of Morvask Online.</p>
        <h3 className="mt-4 text-xs font-semibold tracking-wider text-fuchsia-300 uppercase">Credits</h3>
        <ul className="mt-1 space-y-0.5 text-sm text-gray-300">
          {CREDITS.map((c) => (
            <li key={c.role}>
              <span className="text-gray-500">{c.role}:</span> {c.names}
            </li>
          ))}
        </ul>
        <button type="button" className="mt-4 cursor-pointer text-sm text-cyan-400 underline" onClick={openProjectPage}>
          {PROJECT_PAGE_URL}
        </button>
        <div className="mt-6 flex justify-end">
          <button type="button" className="btn-neon" onClick={props.onClose}>
            OK
          </button>
        </div>
      </div>
    </div>
  );
}
