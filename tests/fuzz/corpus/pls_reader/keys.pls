[playlist]
File01=x
File1=file:///a%20b.mp3
File2=
File3=c
;File1=y
