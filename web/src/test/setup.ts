import { configure } from "@testing-library/react";

// Lazily loaded views can take a few seconds to appear when every core is busy; the
// default one-second wait of the find and waitFor helpers then fails good tests.
configure({ asyncUtilTimeout: 10000 });
