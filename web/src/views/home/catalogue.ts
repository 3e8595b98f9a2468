// The develop page's tool cards.

export interface ToolCard {
  id: string;
  title: string;
  description: string;
  /** The view a click shows, when it is not the card's own id. */
  showsView?: string;
}

export interface ToolSection {
  title: string;
  subtitle: string;
  cards: ToolCard[];
}

export const TOOL_SECTIONS: readonly ToolSection[] = [
  {
    title: "Classic Editors",
    subtitle: "remakes of the original Morvask editor suite",
    cards: [
      { id: "local-server", title: "Local Server", description: "Run and manage a local Morvask zone server for testing." },
      { id: "library", title: "Content Library", description: "Browse the library of Tessaril Graphics/Sounds" },
      { id: "map-viewer", title: "LVL Viewer", description: "Create, view, edit Tessaril levels/maps (.lvl/.map)" },
      { id: "skills-editor", title: "Skills Editor", description: "Edit skill/class definitions (.rpg files)" },
      { id: "vehicle-editor", title: "Vehicle Editor", description: "Edit vehicle definitions (.veh files)" },
      { id: "item-editor", title: "Item Editor", description: "Edit item definitions (.itm files)" },
      { id: "palette", title: "Palette Editor", description: "View and edit color palettes used in Morvask sprite files." },
    ],
  },
  {
    title: "Studio Tools",
    subtitle: "experimental & additive — new capabilities beyond the original suite",
    cards: [
      {
        id: "training-range",
        title: "Training Range",
        description:
          "Offline practice arena: pick a zone in the launcher, hit Training Range — test weapons, classes and armor builds against a dummy with a live DPS meter.",
        showsView: "playground",
      },
      {
        id: "ai-director",
        title: "AI Director",
        description:
          "Claude drives recipe workflows (retexture packs, characters) — watch staged previews, compare original vs restyled, take over at any checkpoint.",
      },
      { id: "converter", title: "Image Converter", description: "Convert PNG images to Morvask ZPK format with palette optimization." },
      { id: "ai-generator", title: "Sprite Upscaler", description: "AI-powered upscaling using Gemini/GPT models up to 4K resolution." },
      { id: "image-tools", title: "Clipping Magic", description: "Slice, crop, and prepare images for sprite sheets." },
      { id: "batch", title: "Batch Process", description: "Convert multiple images at once with consistent settings." },
      {
        id: "asset-mapping",
        title: "Asset Mapping",
        description: "Map LVL objects to IMAP for upscaling old Morvask assets to high resolution.",
      },
      {
        id: "char-lab",
        title: "Char Lab",
        description: "Inspect HD character models: all 64 directions, walk/standing/death, live team colors.",
      },
      {
        id: "megamap-composer",
        title: "Megamap Composer",
        description: "Stitch multiple maps onto one 2048² sheet — packed layout preview, capacity meters, physics conflicts.",
      },
    ],
  },
];

export function cardTarget(card: ToolCard): string {
  return card.showsView ?? card.id;
}
