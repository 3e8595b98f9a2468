// Whether the signed-in account may use the administrators' views: the hosted back end's
// administrator flag, which fails closed.
import { useAdminStore } from "./services";

export function useIsAdmin(): boolean {
  return useAdminStore((s) => s.isAdmin);
}
