import { AnimatePresence, motion } from "motion/react";
import { Component, lazy, Suspense, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";
import MapEditorView from "../mapEditor/MapEditorView";
import { useAppStore } from "../stores/useAppStore";

/** The views that exist in this build, by id; every other id shows the home view. */
export const VIEWS: Partial<Record<string, LazyExoticComponent<ComponentType> | ComponentType>> = {
  home: lazy(() => import("../views/home/HomeView")),
  settings: lazy(() => import("../views/settings/SettingsView")),
  library: lazy(() => import("../views/library/LibraryView")),
  converter: lazy(() => import("../views/converter/ConverterView")),
  batch: lazy(() => import("../views/batch/BatchView")),
  playground: lazy(() => import("../views/playground/PlaygroundView")),
  "local-server": lazy(() => import("../views/local-server/LocalServerView")),
  "ai-generator": lazy(() => import("../views/ai-generator/AIGeneratorView")),
  "image-tools": lazy(() => import("../views/image-tools/ImageToolsView")),
  "ai-director": lazy(() => import("../views/ai-director/AIDirectorView")),
  "map-editor": MapEditorView,
  "map-viewer": lazy(() => import("../views/map-viewer/MapViewerView")),
  palette: lazy(() => import("../views/palette/PaletteView")),
  "floor-textures": lazy(() => import("../views/floor-textures/FloorTexturesView")),
  "light-lab": lazy(() => import("../views/light-lab/LightPixelLab")),
  "char-lab": lazy(() => import("../views/char-lab/CharLabView")),
  admin: lazy(() => import("../views/admin/AdminView")),
  asteroids: lazy(() => import("../views/asteroids/AsteroidsView")),
  "asset-mapping": lazy(() => import("../views/asset-mapping/AssetMappingView")),
  "vehicle-editor": lazy(() => import("../views/vehicle-editor/VehicleEditorView")),
  "skills-editor": lazy(() => import("../views/skills-editor/SkillsEditorView")),
  "item-editor": lazy(() => import("../views/item-editor/ItemEditorView")),
  "lvl-converter": lazy(() => import("../views/lvl-converter/LvlConverterView")),
  "megamap-composer": lazy(() => import("../views/megamap-composer/MegamapComposerView")),
};

export function resolveViewId(id: string): string {
  return VIEWS[id] ? id : "home";
}

function ViewLoading() {
  return <div className="flex h-full items-center justify-center text-gray-400">Loading…</div>;
}

/** A view module that fails to load leaves the area on "Loading…"; the shell keeps working. */
class ViewLoadBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  componentDidCatch(error: unknown) {
    console.error("[App] view failed to load:", error);
  }
  render() {
    return this.state.failed ? <ViewLoading /> : this.props.children;
  }
}

export function ViewArea() {
  const activeView = useAppStore((s) => s.activeView);
  const id = resolveViewId(activeView);
  const View = VIEWS[id]!;
  return (
    <AnimatePresence mode="wait">
      <motion.div
        key={id}
        className="h-full overflow-auto"
        initial={{ opacity: 0, x: 20 }}
        animate={{ opacity: 1, x: 0 }}
        exit={{ opacity: 0, x: -20 }}
        transition={{ duration: 0.2 }}
      >
        <ViewLoadBoundary>
          <Suspense fallback={<ViewLoading />}>
            <View />
          </Suspense>
        </ViewLoadBoundary>
      </motion.div>
    </AnimatePresence>
  );
}
