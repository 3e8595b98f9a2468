import { AnimatePresence, motion } from "motion/react";
import { useCallback, useEffect, useMemo, useRef } from "react";
import { useAppStore } from "../stores/useAppStore";
import { syncToasts, TOAST_ICONS, TOAST_LIFETIME_MS, toastTopRem, type Toast, type ToastKind } from "./toastQueue";

let lastToastId = 0;
const nextToastId = () => ++lastToastId;

/** Mirrors a message list as toasts whose identities survive changes to the list. */
function useToastMirror(texts: string[]): Toast[] {
  const previous = useRef<Toast[]>([]);
  return useMemo(() => {
    previous.current = syncToasts(previous.current, texts, nextToastId);
    return previous.current;
  }, [texts]);
}

function ToastItem(props: { toast: Toast; kind: ToastKind; top: number; onClose(id: number): void }) {
  const { toast, kind, top, onClose } = props;
  useEffect(() => {
    const timer = setTimeout(() => onClose(toast.id), TOAST_LIFETIME_MS);
    return () => clearTimeout(timer);
  }, [toast.id, onClose]);
  const colour = kind === "error" ? "#ff4d6d" : kind === "success" ? "#39ff14" : "#00ffff";
  return (
    <motion.div
      role={kind === "error" ? "alert" : "status"}
      data-toast-kind={kind}
      initial={{ opacity: 0, y: -12 }}
      animate={{ opacity: 1, y: 0 }}
      exit={{ opacity: 0, y: -12 }}
      transition={{ duration: 0.2 }}
      className="fixed left-1/2 z-[900] flex max-w-[36rem] -translate-x-1/2 items-center gap-3 rounded-lg border bg-[#12121f]/95 px-4 py-2 shadow-lg"
      style={{ top: `${top}rem`, borderColor: colour, boxShadow: `0 0 14px ${colour}55` }}
    >
      <span style={{ color: colour }} aria-hidden>
        {TOAST_ICONS[kind]}
      </span>
      <span className="text-sm break-words">{toast.text}</span>
      <button
        type="button"
        aria-label="Close"
        className="ml-2 cursor-pointer text-gray-400 hover:text-white"
        onClick={() => onClose(toast.id)}
      >
        ✕
      </button>
    </motion.div>
  );
}

export function Toasts() {
  const errors = useAppStore((s) => s.errors);
  const successes = useAppStore((s) => s.successMessages);
  const errorToasts = useToastMirror(errors);
  const successToasts = useToastMirror(successes);

  // Removal goes by the toast's current position, which the mirror keeps equal to the store's index.
  const current = useRef({ errorToasts, successToasts });
  current.current = { errorToasts, successToasts };
  const closeError = useCallback((id: number) => {
    const index = current.current.errorToasts.findIndex((t) => t.id === id);
    if (index >= 0) useAppStore.getState().removeError(index);
  }, []);
  const closeSuccess = useCallback((id: number) => {
    const index = current.current.successToasts.findIndex((t) => t.id === id);
    if (index >= 0) useAppStore.getState().removeSuccessMessage(index);
  }, []);

  return (
    <AnimatePresence>
      {errorToasts.map((t, i) => (
        <ToastItem key={`e${t.id}`} toast={t} kind="error" top={toastTopRem(i)} onClose={closeError} />
      ))}
      {successToasts.map((t, i) => (
        <ToastItem
          key={`s${t.id}`}
          toast={t}
          kind="success"
          top={toastTopRem(errorToasts.length + i)}
          onClose={closeSuccess}
        />
      ))}
    </AnimatePresence>
  );
}
