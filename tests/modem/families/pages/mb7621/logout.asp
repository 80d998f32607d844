
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=windows-1252">
<meta http-equiv="Pragma" content="no-cache">
<title>Acme Cable Modem : Logout</title>
<link rel="stylesheet" type="text/css" href="moto.css">
</head>
<body class="moto-body">
<div id="moto-content">
<table class="moto-table-outer" cellspacing='0' cellpadding='0'>
<tr><td class='moto-param-title'>&nbsp;&nbsp;&nbsp;Logout</td></tr>
<tr><td class='moto-param-value'>You are now logged out.</td></tr>
<tr><td><a href="/login.asp">Login</a></td></tr>
</table>
</div>
</body>
</html>
