#pragma once

class QCursor;

namespace kelvarion {

// The cursor over a measurement view: a fine cross with its hot spot at (10, 10), made on first use
// and kept for the life of the process. Thread: main.
const QCursor& measurementCursor();

} // namespace kelvarion
