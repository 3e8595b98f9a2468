// The "botinspect" window: the bot inspector over the whole page.
import { BotInspector } from "../views/bot-inspector/BotInspector";

export function BotInspectorStandalone() {
  return (
    <div style={{ minHeight: "100vh", background: "#101216" }}>
      <BotInspector serverDir={null} standalone />
    </div>
  );
}

export default BotInspectorStandalone;
