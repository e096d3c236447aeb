/* KAVELO.PAS: part of the source of KAVELO 1.1 (Package selection editor). */
/* The demo machine ships this stand-in, not the real source. */
