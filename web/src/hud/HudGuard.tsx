// Keeps a crash of one HUD part inside that part: it shows "HUD crashed" with the message and
// "Retry", and the other parts go on drawing.
import { Component, type ReactNode } from "react";

interface Props {
  name: string;
  children: ReactNode;
}

export class HudGuard extends Component<Props, { error: Error | null }> {
  state = { error: null as Error | null };

  static getDerivedStateFromError(error: Error) {
    return { error };
  }

  componentDidCatch(error: Error) {
    console.error("[HUD] Render crash caught by error boundary:", this.props.name, error);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div data-testid={`hud-crash-${this.props.name}`} className="pointer-events-auto rounded border border-red-500/60 bg-black/80 p-2 text-xs text-red-300">
        <div className="font-bold">HUD crashed</div>
        <div className="break-words opacity-80">{error.message}</div>
        <button type="button" className="btn-neon mt-1 px-2 py-0.5" onClick={() => this.setState({ error: null })}>
          Retry
        </button>
      </div>
    );
  }
}
