#pragma once
// The bar-mutation intents that are editing operations, registered on a dispatcher. The page adds
// its own work (dialogs, the bar marking) for the others.

namespace cv {

class BarMutationDispatcher;

void installEditIntents(BarMutationDispatcher& dispatcher);

} // namespace cv
