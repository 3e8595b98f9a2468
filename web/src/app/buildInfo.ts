export const PRODUCT_NAME = "Tessaril";
export const PROJECT_PAGE_URL = "https://github.com/delvik/morvask-zpk-studio";
export const CREDITS: readonly { role: string; names: string }[] = [
  { role: "Original game", names: "the Morvask Online team" },
  { role: "Studio and client", names: "the Morvask community contributors" },
  { role: "Zone servers", names: "the community zone operators" },
];
