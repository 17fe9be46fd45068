#pragma once

// Loads Qt's own Simplified Chinese translations so that standard buttons and dialogs read in
// Chinese. Returns false when they are not installed (the program still works, in English).
bool LoadQtTranslations();
