#pragma once

struct AppContext;

namespace app {

// Points the context's handbook commands at the handbook windows: recommendations,
// pharmacology, medical centres and internet addresses.
void connectHandbooks(AppContext& context);

}  // namespace app
