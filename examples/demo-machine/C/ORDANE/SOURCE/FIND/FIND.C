/* FIND.C: part of the source of FIND 3.0 (Find text in files). */
/* The demo machine ships this stand-in, not the real source. */
