import { createRoot } from "react-dom/client";

function Placeholder() {
  return <h1>Morvask ZPK Studio</h1>;
}

createRoot(document.getElementById("root")!).render(<Placeholder />);
