// The arcade game as a view of its own; "EXIT" goes back home.
import { ArcadeScreen } from "../../mapEditor/ArcadeScreen";
import { useAppStore } from "../../stores/useAppStore";

export default function AsteroidsView() {
  const setActiveView = useAppStore((s) => s.setActiveView);
  return <ArcadeScreen standaloneMode onExitStandalone={() => setActiveView("home")} />;
}
