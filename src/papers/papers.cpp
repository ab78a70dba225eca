// The papers library: what the map can read out of the documents it holds
// (their text, page pictures, annotations) and reference lists it can import.
// It knows nothing of windows; app/ calls it and draws what it returns.
