/* COMMAND.C: part of the source of COMMAND 0.85a (Command interpreter). */
/* The demo machine ships this stand-in, not the real source. */
