SYS.COM: DOS kernel 2042
This file stands in for the program on the demo machine; it holds no code.
