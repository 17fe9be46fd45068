/*
 * Holds one process-wide observer, created on first use; AnnounceGenerated() calls it directly and
 * does nothing while none is set.
 */
#include "pages/generate/core/generated_symbols.h"

namespace {

GenerationObserver& Observer()
{
    static GenerationObserver observer;
    return observer;
}

} // namespace

void SetGenerationObserver(GenerationObserver observer)
{
    Observer() = std::move(observer);
}

void AnnounceGenerated(const GeneratedSymbol& symbol)
{
    if (Observer())
        Observer()(symbol);
}
