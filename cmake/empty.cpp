// Placeholder source for a library whose folder has no code yet, and the source from which
// the shared precompiled headers are built.
