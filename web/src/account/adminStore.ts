// The administrator flag of the signed-in account (fails closed).
import { createStore, type StoreApi } from "zustand/vanilla";

export interface AdminState {
  isAdmin: boolean;
  adminAccount: string | null;
  checking: boolean;
  checkAdmin(accountName: string): Promise<void>;
  clearAdmin(): void;
}

export function createAdminStore(check: { check(name: string): Promise<boolean>; clear(): void }): StoreApi<AdminState> {
  return createStore<AdminState>((set) => ({
    isAdmin: false,
    adminAccount: null,
    checking: false,
    async checkAdmin(accountName) {
      const name = accountName.trim();
      if (!name) {
        set({ isAdmin: false, adminAccount: null, checking: false });
        return;
      }
      set({ checking: true });
      const isAdmin = await check.check(name);
      set({ isAdmin, adminAccount: name, checking: false });
    },
    clearAdmin() {
      check.clear();
      set({ isAdmin: false, adminAccount: null, checking: false });
    },
  }));
}
