import { ChevronsLeft, ChevronsRight } from "lucide-react";
import { motion } from "motion/react";
import { useEffect, useState } from "react";
import { appVersion } from "../ipc/shellApi";
import { useAppStore } from "../stores/useAppStore";
import { useIsAdmin } from "../account/userRights";
import { AboutDialog } from "./AboutDialog";
import { viewIcon } from "../views/viewIcons";
import { SIDEBAR_COLLAPSED_PX, SIDEBAR_EXPANDED_PX, sidebarSections } from "./navigation";

function useAppVersion(): string {
  const [version, setVersion] = useState("");
  useEffect(() => {
    let live = true;
    appVersion().then(
      (v) => live && setVersion(String(v)),
      () => live && setVersion("?"),
    );
    return () => {
      live = false;
    };
  }, []);
  return version;
}

export function Sidebar() {
  const advancedMode = useAppStore((s) => s.advancedMode);
  const activeView = useAppStore((s) => s.activeView);
  const setActiveView = useAppStore((s) => s.setActiveView);
  const isAdmin = useIsAdmin();
  const version = useAppVersion();
  const [expanded, setExpanded] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  // The collapsed bar's tooltip sits outside the scrolling list, which would clip it.
  const [tooltip, setTooltip] = useState<{ label: string; left: number; top: number } | null>(null);
  const sections = sidebarSections(advancedMode, isAdmin);

  return (
    <motion.nav
      aria-label="Views"
      className="flex h-full shrink-0 flex-col border-r border-cyan-500/20 bg-[#0c0c16]/90"
      initial={false}
      animate={{ width: expanded ? SIDEBAR_EXPANDED_PX : SIDEBAR_COLLAPSED_PX }}
      transition={{ duration: 0.2 }}
    >
      <div className="flex-1 overflow-x-hidden overflow-y-auto py-3">
        {sections.map((section, i) => (
          <div key={i} className="mb-3">
            {section.heading &&
              (expanded ? (
                <div className="px-4 pb-1 text-[10px] font-semibold tracking-wider whitespace-nowrap text-fuchsia-300/80 uppercase">
                  {section.heading}
                </div>
              ) : (
                <div className="mx-3 mb-2 border-t border-fuchsia-400/30" />
              ))}
            {section.entries.map((entry) => {
              const Icon = viewIcon(entry.id);
              const active = entry.id === activeView;
              return (
                <button
                  key={entry.id}
                  type="button"
                  data-view={entry.id}
                  aria-current={active ? "page" : undefined}
                  onClick={() => setActiveView(entry.id)}
                  aria-label={entry.label}
                  onMouseEnter={(e) => {
                    if (expanded) return;
                    const box = e.currentTarget.getBoundingClientRect();
                    setTooltip({ label: entry.label, left: box.right + 12, top: box.top + box.height / 2 });
                  }}
                  onMouseLeave={() => setTooltip(null)}
                  className={`group relative mx-2 mb-1 flex h-10 cursor-pointer items-center gap-3 rounded-md px-3 transition-colors duration-300 ${
                    active ? "bg-cyan-400/15 text-cyan-300" : "text-gray-300 hover:bg-white/5 hover:text-cyan-200"
                  }`}
                  style={{ width: (expanded ? SIDEBAR_EXPANDED_PX : SIDEBAR_COLLAPSED_PX) - 16 }}
                >
                  <Icon size={20} className="shrink-0" />
                  {expanded && <span className="truncate text-sm">{entry.label}</span>}
                </button>
              );
            })}
          </div>
        ))}
      </div>
      <div className="border-t border-cyan-500/20 p-2">
        <button
          type="button"
          onClick={() => {
            setTooltip(null);
            setExpanded((e) => !e);
          }}
          className="flex h-9 w-full cursor-pointer items-center justify-center gap-2 rounded-md text-gray-400 hover:bg-white/5 hover:text-cyan-200"
          title={expanded ? "Collapse" : "Expand"}
        >
          {expanded ? <ChevronsLeft size={18} /> : <ChevronsRight size={18} />}
          {expanded && <span className="text-sm">Collapse</span>}
        </button>
        <button
          type="button"
          onClick={() => setAboutOpen(true)}
          className="mt-1 w-full cursor-pointer truncate text-center text-[11px] text-gray-500 hover:text-cyan-300"
        >
          v{version}
        </button>
      </div>
      {tooltip && !expanded && (
        <span
          role="tooltip"
          className="pointer-events-none fixed z-50 -translate-y-1/2 rounded border border-cyan-500/40 bg-[#12121f] px-2 py-1 text-xs whitespace-nowrap text-cyan-100"
          style={{ left: tooltip.left, top: tooltip.top }}
        >
          {tooltip.label}
        </span>
      )}
      {aboutOpen && <AboutDialog version={version} onClose={() => setAboutOpen(false)} />}
    </motion.nav>
  );
}
