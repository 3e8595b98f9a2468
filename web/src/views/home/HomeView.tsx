import { ArrowLeft, FlaskConical, Gamepad2, Settings, Shield } from "lucide-react";
import { motion } from "motion/react";
import { type ReactNode, useEffect, useState } from "react";
import { viewIcon } from "../viewIcons";
import { useAppStore } from "../../stores/useAppStore";
import { useAssetPackStore } from "../../stores/useAssetPackStore";
import { useIsAdmin } from "../../account/userRights";
import { cardTarget, TOOL_SECTIONS } from "./catalogue";

function SmallCard(props: { title: string; subtitle: string; icon: ReactNode; onClick(): void }) {
  return (
    <button type="button" onClick={props.onClick} className="card-neon flex cursor-pointer items-center gap-4 p-5 text-left">
      <span className="text-cyan-300">{props.icon}</span>
      <span>
        <span className="block text-lg font-semibold">{props.title}</span>
        <span className="block text-sm text-gray-400">{props.subtitle}</span>
      </span>
    </button>
  );
}

function DevelopPage(props: { onBack(): void; onOpen(view: string): void }) {
  let order = 0;
  return (
    <div className="mx-auto max-w-6xl p-8">
      <div className="mb-6 flex items-center gap-4">
        <button type="button" aria-label="Back" onClick={props.onBack} className="btn-neon p-2">
          <ArrowLeft size={18} />
        </button>
        <div>
          <h1 className="text-glow text-3xl font-bold text-cyan-300">Develop</h1>
          <p className="text-sm text-gray-400">Zone tools, editors, and utilities</p>
        </div>
      </div>
      {TOOL_SECTIONS.map((section) => (
        <section key={section.title} className="mb-8">
          <h2 className="text-xl font-semibold text-fuchsia-300">{section.title}</h2>
          <p className="mb-3 text-sm text-gray-500">{section.subtitle}</p>
          <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
            {section.cards.map((card) => {
              const Icon = viewIcon(card.id);
              return (
                <motion.button
                  key={card.id}
                  type="button"
                  data-card={card.id}
                  initial={{ opacity: 0, y: 8 }}
                  animate={{ opacity: 1, y: 0 }}
                  transition={{ delay: order++ * 0.05, duration: 0.2 }}
                  onClick={() => props.onOpen(cardTarget(card))}
                  className="card-neon flex cursor-pointer flex-col gap-2 p-4 text-left"
                >
                  <Icon size={22} className="text-cyan-300" />
                  <span className="font-semibold">{card.title}</span>
                  <span className="text-xs text-gray-400">{card.description}</span>
                </motion.button>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}

export default function HomeView() {
  const setActiveView = useAppStore((s) => s.setActiveView);
  const isAdmin = useIsAdmin();
  const [developOpen, setDevelopOpen] = useState(false);
  useEffect(() => {
    useAssetPackStore.getState().checkAssetsInstalled().catch(() => {});
  }, []);

  if (developOpen) {
    return (
      <DevelopPage
        onBack={() => setDevelopOpen(false)}
        onOpen={(view) => {
          setActiveView(view);
          setDevelopOpen(false);
        }}
      />
    );
  }

  return (
    <div className="mx-auto flex max-w-4xl flex-col gap-6 p-8">
      <h1 className="text-glow text-center text-4xl font-bold tracking-wide text-cyan-300">Tessaril</h1>
      <button
        type="button"
        onClick={() => setActiveView("playground")}
        className="card-neon group flex cursor-pointer items-center gap-6 p-8 text-left"
      >
        <Gamepad2 size={56} className="text-fuchsia-400 transition-transform duration-300 group-hover:scale-110" />
        <span>
          <span className="text-glow block text-3xl font-bold text-fuchsia-300">Play Morvask</span>
          <span className="mt-1 block text-gray-300">
            Join online zones, play with bots, or explore maps with full weapon and vehicle physics.
          </span>
        </span>
      </button>
      <div className={`grid gap-4 ${isAdmin ? "grid-cols-3" : "grid-cols-2"}`}>
        <SmallCard title="Develop" subtitle="Zone tools & editors" icon={<FlaskConical size={28} />} onClick={() => setDevelopOpen(true)} />
        <SmallCard title="Settings" subtitle="App preferences" icon={<Settings size={28} />} onClick={() => setActiveView("settings")} />
        {isAdmin && (
          <SmallCard title="Admin" subtitle="Dashboard" icon={<Shield size={28} />} onClick={() => setActiveView("admin")} />
        )}
      </div>
    </div>
  );
}
