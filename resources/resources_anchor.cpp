// Holds the compiled-in resources of the application.
